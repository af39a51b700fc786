#Requires AutoHotkey v2.0
; Times the line methods of hosts/Tessora.ahk on 1 MiB against Windows' own
; (crypt32) in the same run:
;
;     AutoHotkeyV2.exe /ErrorStdOut tessora_bench_lines.ahk DLL-FOLDER [RUNS]
;
; Encoding in lines of 64 with CRLF (Base64EncodeLines(data, 64)) against
; CryptBinaryToStringA with CRYPT_STRING_BASE64, which writes those lines,
; and StrGet of its text; decoding that text, line breaks skipped
; (Base64DecodeLines), against CryptStringToBinaryW of the same text into a
; Buffer. Also MIME's lines of 76, base64url without padding, and the plain
; Base64EncodeBuffer and Base64DecodeBuffer beside them: what the line
; breaks and the other alphabet cost. On random bytes (zeros among them, one
; in 256) and on random bytes without a zero. Each figure is the median of
; RUNS timings (7 by default) after one to warm up: milliseconds, MB/s of
; the 1 MiB of bytes, and the time relative to crypt32 on the same work.
#NoTrayIcon
#Include %A_LineFile%\..\..\..\hosts\Tessora.ahk
#Include %A_LineFile%\..\bench_support.ahk

CryptLines(data) {
    static CRYPT_STRING_BASE64 := 1
    length := 0
    DllCall("crypt32\CryptBinaryToStringA", "Ptr", data.Ptr, "UInt", data.Size, "UInt", CRYPT_STRING_BASE64, "Ptr", 0, "UInt*", &length)
    text := Buffer(length)
    DllCall("crypt32\CryptBinaryToStringA", "Ptr", data.Ptr, "UInt", data.Size, "UInt", CRYPT_STRING_BASE64, "Ptr", text.Ptr, "UInt*", &length)
    return StrGet(text, length, "CP0")
}

CryptDecode(text) {
    static CRYPT_STRING_BASE64 := 1
    size := 0
    DllCall("crypt32\CryptStringToBinaryW", "Str", text, "UInt", StrLen(text), "UInt", CRYPT_STRING_BASE64, "Ptr", 0,
        "UInt*", &size, "Ptr", 0, "Ptr", 0)
    bytes := Buffer(size)
    if !DllCall("crypt32\CryptStringToBinaryW", "Str", text, "UInt", StrLen(text), "UInt", CRYPT_STRING_BASE64, "Ptr", bytes.Ptr,
            "UInt*", &size, "Ptr", 0, "Ptr", 0)
        throw Error("CryptStringToBinaryW failed with error " A_LastError)
    return bytes
}

SameBytes(a, b) {
    return a.Size = b.Size && DllCall("msvcrt\memcmp", "Ptr", a.Ptr, "Ptr", b.Ptr, "UPtr", a.Size, "Cdecl Int") = 0
}

Row(name, milliseconds, baseline) => Out(Format("  {:-44}", name) Figure(milliseconds, 1 << 20, baseline))

DllCall("kernel32\LoadLibraryW", "Str", "crypt32.dll", "Ptr")
Tessora.Load(A_Args[1])
runs := A_Args.Length > 1 ? Integer(A_Args[2]) : 7
size := 1 << 20

Out("AutoHotkey " A_AhkVersion ", " A_PtrSize * 8 "-bit; " A_Args[1] "\Tessora.dll; 1 MiB, median of " runs " runs;")
Out("time, MB/s of the bytes, time relative to crypt32 on the same work")
for shape in [["random bytes", RandomData(size, true)], ["no zero byte", RandomData(size, false)]] {
    data := shape[2]
    Out("== " shape[1])
    lines := CryptLines(data)
    if Tessora.Base64EncodeLines(data, 64) !== lines
        Out("  MISMATCH: Base64EncodeLines(data, 64) differs from CryptBinaryToStringA")
    if !SameBytes(Tessora.Base64DecodeLines(lines), data) || !SameBytes(CryptDecode(lines), data)
        Out("  MISMATCH: a decoder does not give the data back")
    encode := Median(CryptLines.Bind(data), runs)
    Row("CryptBinaryToStringA BASE64 (64, CRLF)", encode, encode)
    Row("Tessora.Base64EncodeLines(data, 64)", Median(() => Tessora.Base64EncodeLines(data, 64), runs), encode)
    Row("Tessora.Base64EncodeLines(data) (76, CRLF)", Median(() => Tessora.Base64EncodeLines(data), runs), encode)
    Row("Tessora.Base64UrlEncode(data)", Median(() => Tessora.Base64UrlEncode(data), runs), encode)
    Row("Tessora.Base64EncodeBuffer(data), no lines", Median(() => Tessora.Base64EncodeBuffer(data), runs), encode)
    decode := Median(CryptDecode.Bind(lines), runs)
    Row("CryptStringToBinaryW BASE64 of those lines", decode, decode)
    Row("Tessora.Base64DecodeLines of those lines", Median(() => Tessora.Base64DecodeLines(lines), runs), decode)
    plain := Tessora.Base64EncodeBuffer(data)
    Row("Tessora.Base64DecodeBuffer, no lines", Median(() => Tessora.Base64DecodeBuffer(plain), runs), decode)
    url := Tessora.Base64UrlEncode(data)
    Row("Tessora.Base64UrlDecodeBuffer", Median(() => Tessora.Base64UrlDecodeBuffer(url), runs), decode)
}
ExitApp(0)
