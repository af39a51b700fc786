#Requires AutoHotkey v2.0
; The suite of hosts/Tessora.ahk, run by the 64-bit interpreter against the
; 64-bit Tessora.dll:
;
;     AutoHotkeyV2.exe /ErrorStdOut tessora_test.ahk DLL-FOLDER
;
; started from a scratch working folder, where it makes folders to load the
; DLL from. It prints the interpreter's version, a line starting with FAIL
; for each failed check, and last "N passed, N failed"; it exits with 0 only
; when none failed.
#NoTrayIcon
#Warn All, StdOut

#Include %A_LineFile%\..\..\..\..\hosts\Tessora.ahk
#Include %A_LineFile%\..\tessora_test_support.ahk
#Include %A_LineFile%\..\tessora_test_model.ahk
#Include %A_LineFile%\..\tessora_test_codecs.ahk
#Include %A_LineFile%\..\tessora_test_loading.ahk
#Include %A_LineFile%\..\tessora_test_interrupts.ahk
#Include %A_LineFile%\..\tessora_test_zeros.ahk
#Include %A_LineFile%\..\tessora_test_files.ahk
#Include %A_LineFile%\..\tessora_test_messages.ahk
#Include %A_LineFile%\..\tessora_test_lines.ahk

; An error nothing catches would otherwise wait in a dialog.
OnError(ReportUncaught)
ReportUncaught(thrown, mode) {
    Suite.Out("FAIL uncaught " Type(thrown) ": " thrown.Message " (" thrown.What ", " thrown.File " line " thrown.Line ")")
    ExitApp(2)
}

Suite.Out("AutoHotkey " A_AhkVersion ", " A_PtrSize * 8 "-bit, started from " A_InitialWorkingDir)
if A_Args.Length != 1 || !FileExist(A_Args[1] "\Tessora.dll") {
    Suite.Out("FAIL usage: tessora_test.ahk DLL-FOLDER, the folder of the 64-bit Tessora.dll")
    ExitApp(2)
}
dllFolder := FullPath(A_Args[1])

Suite.Group("loading", () => TestLoading(dllFolder))
if !Tessora.Module {
    Suite.Fail("loading", "the DLL is not loaded; the codec cases cannot run")
    Suite.Finish()
}
Suite.Group("text in each encoding", TestTextEncoding)
Suite.Group("refused text", TestRefusedText)
Suite.Group("buffers", TestBuffers)
Suite.Group("lenient input", TestLenientInput)
Suite.Group("decoded length at random", TestDecodedLengthAtRandom)
Suite.Group("large inputs", TestLargeInputs)
Suite.Group("zero bytes", TestZeroBytes)
Suite.Group("files", TestFiles)
Suite.Group("lines", TestLines)
Suite.Group("lines against crypt32", TestLinesAgainstWindows)
Suite.Group("line fixtures", TestLineFixtures)
Suite.Group("base64url", TestBase64Url)
Suite.Group("Base32 as people write it", TestBase32Loose)
Suite.Group("interrupts", TestInterrupts)
Suite.Group("sent messages", () => TestSentMessages(dllFolder))
Suite.Finish()
