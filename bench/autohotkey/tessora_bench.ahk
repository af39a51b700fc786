#Requires AutoHotkey v2.0
; Times the encoders of hosts/Tessora.ahk on 1 MiB against Windows' own
; Base64 encoder (crypt32's CryptBinaryToStringA, without line breaks, and
; StrGet of its text), all in one run:
;
;     AutoHotkeyV2.exe /ErrorStdOut tessora_bench.ahk DLL-FOLDER [RUNS]
;
; Three shapes of data: random bytes without a zero; random bytes, where
; about one group in 85 (Base64) holds a zero; UTF-16LE of ASCII text, where
; every group does. Beside them the bare library call with StrGet of its
; result (the floor for data without zeros), and on the UTF-16 text the
; module's own zero-group path alone, without the library call: what the
; library saves where it can take the data as it is.
; Each figure is the median of RUNS timings (7 by default), after one run
; to warm up; it prints milliseconds, MB/s of the bytes before encoding,
; and the time relative to CryptBinaryToStringA on the same data.
#NoTrayIcon
#Include %A_LineFile%\..\..\..\hosts\Tessora.ahk
#Include %A_LineFile%\..\bench_support.ahk

WindowsBase64(data) {
    static flags := 0x40000001      ; CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF
    length := 0
    DllCall("crypt32\CryptBinaryToStringA", "Ptr", data.Ptr, "UInt", data.Size, "UInt", flags, "Ptr", 0, "UInt*", &length)
    text := Buffer(length)
    DllCall("crypt32\CryptBinaryToStringA", "Ptr", data.Ptr, "UInt", data.Size, "UInt", flags, "Ptr", text.Ptr, "UInt*", &length)
    return StrGet(text, length, "CP0")
}

; The library alone on data without a zero, and StrGet of its result.
BareCall(name, data) {
    argument := Buffer(data.Size + 1)
    DllCall("kernel32\RtlMoveMemory", "Ptr", argument.Ptr, "Ptr", data.Ptr, "UPtr", data.Size)
    NumPut("UChar", 0, argument, data.Size)
    return StrGet(DllCall(Tessora.Entries[name], "Ptr", argument.Ptr, "Ptr"), "CP0")
}

; The module's zero-group path on data where every group holds a zero
; (UTF-16 of ASCII text), the library left out: its own copy of the data,
; every group found and its symbols worked out, and written into the text.
EveryGroup(name, data) {
    codec := Tessora._Codecs[name]
    argument := Buffer(data.Size + 1)
    DllCall("kernel32\RtlMoveMemory", "Ptr", argument.Ptr, "Ptr", data.Ptr, "UPtr", data.Size)
    NumPut("UChar", 0, argument, data.Size)
    patches := Tessora._HideZeroGroups(codec, argument, data.Size)
    length := (data.Size + codec.groupBytes - 1) // codec.groupBytes * codec.period
    text := Buffer(length)
    symbolsType := codec.symbolsType
    loop patches.Length // 2
        NumPut(symbolsType, patches[2 * A_Index], text, patches[2 * A_Index - 1])
    return StrGet(text, -length, "CP0")
}

Utf16Text(count) {
    words := ""
    while StrLen(words) < count // 2
        words .= "The quick brown fox jumps over the lazy dog. "
    words := SubStr(words, 1, count // 2)
    data := Buffer(count)
    DllCall("kernel32\RtlMoveMemory", "Ptr", data.Ptr, "Ptr", StrPtr(words), "UPtr", count)
    return data
}

DllCall("kernel32\LoadLibraryW", "Str", "crypt32.dll", "Ptr")
Tessora.Load(A_Args[1])
runs := A_Args.Length > 1 ? Integer(A_Args[2]) : 7
size := 1 << 20
shapes := [["no zero byte", RandomData(size, false)], ["random bytes", RandomData(size, true)],
    ["UTF-16LE of ASCII text", Utf16Text(size)]]

Out("AutoHotkey " A_AhkVersion ", " A_PtrSize * 8 "-bit; " A_Args[1] "\Tessora.dll; 1 MiB, median of " runs " runs;")
Out("time, MB/s of the bytes before encoding, time relative to CryptBinaryToStringA on the same data")
for shape in shapes {
    data := shape[2]
    Out("== " shape[1])
    crypt := Median(WindowsBase64.Bind(data), runs)
    Out(Format("  {:-40}", "CryptBinaryToStringA + StrGet") Figure(crypt, size, crypt))
    try {
        if Tessora.Base64EncodeBuffer(data) !== WindowsBase64(data)
            Out("  MISMATCH: Base64EncodeBuffer differs from CryptBinaryToStringA")
    }
    Out(Format("  {:-40}", "Tessora.Base64EncodeBuffer") Figure(Median(() => Tessora.Base64EncodeBuffer(data), runs), size, crypt))
    Out(Format("  {:-40}", "Tessora.Base32EncodeBuffer") Figure(Median(() => Tessora.Base32EncodeBuffer(data), runs), size, crypt))
    if shape[1] = "no zero byte" {
        Out(Format("  {:-40}", "bare GetBase64Encode + StrGet") Figure(Median(BareCall.Bind("GetBase64Encode", data), runs), size, crypt))
        Out(Format("  {:-40}", "bare GetBase32Encode + StrGet") Figure(Median(BareCall.Bind("GetBase32Encode", data), runs), size, crypt))
    }
    if shape[1] = "UTF-16LE of ASCII text" && Tessora.HasOwnProp("_Codecs") {
        if EveryGroup("GetBase64Encode", data) !== WindowsBase64(data)
            Out("  MISMATCH: the zero-group path on every group differs from CryptBinaryToStringA")
        Out(Format("  {:-40}", "zero-group path alone, Base64") Figure(Median(EveryGroup.Bind("GetBase64Encode", data), runs), size, crypt))
        Out(Format("  {:-40}", "zero-group path alone, Base32") Figure(Median(EveryGroup.Bind("GetBase32Encode", data), runs), size, crypt))
    }
}
ExitApp(0)
