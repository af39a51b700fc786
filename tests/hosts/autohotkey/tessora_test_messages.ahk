; Messages sent from another process while Tessora is between a library
; call and the copy of its result. SendMessage hands a message straight to
; the receiving window's handler whenever that process checks its messages,
; which AutoHotkey does every 16 ms even under Critical "On": only Critical
; -1 keeps the handler out. This script sends WM_COPYDATA every few
; milliseconds to a second AutoHotkey process
; (tessora_test_message_worker.ahk), which calls Tessora in a loop and from
; its handler, and checks what it reports and how it ended.

TestSentMessages(dllFolder) {
    worker := FullPath(A_LineFile "\..\tessora_test_message_worker.ahk")
    report := A_InitialWorkingDir "\sent-messages-report.txt"
    if FileExist(report)
        FileDelete(report)
    Run('"' A_AhkPath '" /ErrorStdOut "' worker '" "' dllFolder '" "' report '"', , , &pid)
    ; 0x101000: SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION.
    process := DllCall("kernel32\OpenProcess", "UInt", 0x101000, "Int", false, "UInt", pid, "Ptr")
    try {
        DetectHiddenWindows(true)
        window := WinWait("ahk_pid " pid " ahk_class AutoHotkey", , 30)
        if !window
            return Suite.Fail("sent messages", "the worker's window did not appear")
        payload := Buffer(16, 0x5A)
        ; COPYDATASTRUCT: dwData, cbData, lpData.
        copyData := Buffer(3 * A_PtrSize, 0)
        NumPut("UPtr", 1, "UInt", payload.Size, copyData)
        NumPut("Ptr", payload.Ptr, copyData, 2 * A_PtrSize)
        sent := 0, start := A_TickCount
        ; 0x102: WAIT_TIMEOUT; each wait is the pause between two messages.
        while DllCall("kernel32\WaitForSingleObject", "Ptr", process, "UInt", 3, "UInt") = 0x102 {
            if A_TickCount - start > 60000 {
                ProcessClose(pid)
                return Suite.Fail("sent messages", "the worker did not end within 60 s")
            }
            reply := 0
            ; 2: SMTO_ABORTIFHUNG.
            if DllCall("user32\SendMessageTimeoutW", "Ptr", window, "UInt", 0x4A, "Ptr", A_ScriptHwnd, "Ptr", copyData.Ptr,
                    "UInt", 2, "UInt", 5000, "UPtr*", &reply, "Ptr")
                sent += 1
        }
        code := 0
        DllCall("kernel32\GetExitCodeProcess", "Ptr", process, "UInt*", &code)
    } finally {
        DllCall("kernel32\CloseHandle", "Ptr", process)
    }
    lines := FileExist(report) ? StrSplit(RTrim(FileRead(report, "UTF-8"), "`n"), "`n") : []
    for line in lines {
        if SubStr(line, 1, 5) = "FAIL "
            Suite.Fail("sent messages", "the worker: " SubStr(line, 6))
    }
    ; 0xC0000005 is an access violation.
    Suite.Equal("sent messages: the worker's exit code", Format("0x{:X}", code), "0x0")
    counts := lines.Length ? lines[lines.Length] : ""
    if !RegExMatch(counts, "^rounds (\d+), handled (\d+), during calls (\d+)$", &count)
        return Suite.Fail("sent messages", "the worker reported no counts (" sent " messages sent, report: " Show(counts) ")")
    ; Without these the loop proves nothing: messages must have reached the
    ; handler, and some while a method of Tessora was running.
    Suite.Check("sent messages: the handler ran during calls", count[3] > 0 && count[2] > 0,
        counts ", " sent " messages sent")
}
