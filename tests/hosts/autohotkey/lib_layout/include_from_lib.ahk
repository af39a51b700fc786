#Requires AutoHotkey v2.0
; Started beside a Lib folder laid out as the release zip's: Lib\Tessora.ahk
; and Lib\x64\Tessora.dll, nothing else, and no Load call. #Include <Tessora>
; finds the module in the script's own library folder, and the module finds
; the DLL below its own folder. Prints a line per check, FAIL for a wrong
; one, and last "lib layout: all checks right"; exits with 0 only then.
#NoTrayIcon
#Warn All, StdOut
#Include <Tessora>

Out(line) {
    FileAppend(line "`n", "*", "UTF-8")
}

; An error nothing catches would otherwise wait in a dialog.
OnError(ReportUncaught)
ReportUncaught(thrown, mode) {
    Out("FAIL uncaught " Type(thrown) ": " thrown.Message " (" thrown.What ", " thrown.File " line " thrown.Line ")")
    ExitApp(2)
}

failures := 0
Check(name, got, expected) {
    global failures
    if got == expected {
        Out("ok " name ": " got)
    } else {
        Out("FAIL " name ": got " got ", expected " expected)
        failures += 1
    }
}

Check("Base64Encode", Tessora.Base64Encode("foobar"), "Zm9vYmFy")
Check("Base64Decode", Tessora.Base64Decode("Zm9vYg"), "foob")
Check("Base32Encode", Tessora.Base32Encode("foobar"), "MZXW6YTBOI======")
Check("Base32Decode", Tessora.Base32Decode("MZXW6YQ"), "foob")
decoded := Tessora.Base64DecodeBuffer("QQBC")
Check("Base64DecodeBuffer", decoded.Size ": " NumGet(decoded, 0, "UChar") " " NumGet(decoded, 1, "UChar") " "
    . NumGet(decoded, 2, "UChar"), "3: 65 0 66")
; The first call loaded the DLL; it must be the one in the library folder,
; not one the loader found elsewhere.
Check("Tessora.Path", StrLower(Tessora.Path), StrLower(A_ScriptDir "\Lib\x64\Tessora.dll"))

if failures {
    Out(failures " check(s) wrong")
    ExitApp(1)
}
Out("lib layout: all checks right")
ExitApp(0)
