#Requires AutoHotkey v2.0
; Started by TestSentMessages (tessora_test_messages.ahk), which sends this
; script's window WM_COPYDATA every few milliseconds while it runs:
;
;     AutoHotkeyV2.exe /ErrorStdOut tessora_test_message_worker.ahk DLL-FOLDER REPORT
;
; It encodes and decodes 1 MiB with each codec in a loop for a few seconds,
; and its message handler calls both pairs of the library with small inputs
; each time. A handler that runs between a library call and the copy of its
; result frees or overwrites the result being copied: a wrong result, an
; error, or an access violation that ends this process. It writes to REPORT
; a FAIL line for each wrong result and last a line of counts; its exit code
; is 0 unless something escaped it.
#NoTrayIcon
#Include %A_LineFile%\..\..\..\..\hosts\Tessora.ahk
#Include %A_LineFile%\..\tessora_test_support.ahk

class Worker {
    static Report := A_Args[2]
    static Handled := 0
    static DuringCalls := 0
    static InCall := false
    static Lines := ""

    static Fail(line) {
        ; The first few say enough; a broken module fails every round.
        if StrLen(this.Lines) < 2000
            this.Lines .= "FAIL " line "`n"
    }

    static Handle(wParam, lParam, message, window) {
        this.Handled += 1
        if this.InCall
            this.DuringCalls += 1
        ; The handler's own calls: one of each pair, and the other pair too.
        checks := [["Base64Encode", "xyz", "eHl6"], ["Base32Encode", "xyz", "PB4XU==="],
            ["Base64Decode", "eHl6", "xyz"], ["Base32Decode", "PB4XU===", "xyz"]]
        for check in checks {
            try {
                got := Tessora.%check[1]%(check[2])
                if !(got == check[3])
                    this.Fail("the handler's " check[1] "(" check[2] ") gave " Show(got))
            } catch Any as thrown {
                this.Fail("the handler's " check[1] "(" check[2] ") threw " Type(thrown) ": " thrown.Message)
            }
        }
        return true
    }
}

OnError(ReportUncaught)
ReportUncaught(thrown, mode) {
    FileAppend(Worker.Lines "FAIL worker: uncaught " Type(thrown) ": " thrown.Message "`n", Worker.Report, "UTF-8")
    ExitApp(3)
}

Tessora.Load(A_Args[1])
; No zeros: a module that refuses them would fail here for another reason.
data := RandomBytes(1 << 20)
text64 := Tessora.Base64EncodeBuffer(data)
text32 := Tessora.Base32EncodeBuffer(data)
calls := [
    ["Base64EncodeBuffer", () => Tessora.Base64EncodeBuffer(data), text64],
    ["Base32EncodeBuffer", () => Tessora.Base32EncodeBuffer(data), text32],
    ["Base64DecodeBuffer", () => Tessora.Base64DecodeBuffer(text64), data],
    ["Base32DecodeBuffer", () => Tessora.Base32DecodeBuffer(text32), data],
]
OnMessage(0x4A, ObjBindMethod(Worker, "Handle"))   ; WM_COPYDATA

rounds := 0
start := A_TickCount
while A_TickCount - start < 3000 {
    rounds += 1
    for call in calls {
        Worker.InCall := true
        try {
            result := call[2]()
            Worker.InCall := false
            if !(result is Buffer ? SameBytes(result, call[3]) : result == call[3])
                Worker.Fail(call[1] " of 1 MiB gave a wrong result in round " rounds)
        } catch Any as thrown {
            Worker.InCall := false
            Worker.Fail(call[1] " of 1 MiB threw " Type(thrown) " in round " rounds ": " thrown.Message)
        }
    }
}
OnMessage(0x4A, ObjBindMethod(Worker, "Handle"), 0)
FileAppend(Worker.Lines "rounds " rounds ", handled " Worker.Handled ", during calls " Worker.DuringCalls "`n",
    Worker.Report, "UTF-8")
ExitApp(0)
