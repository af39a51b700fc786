; Counting, comparing and reporting for the suite of hosts/Tessora.ahk.
; A passing check prints nothing; a failing one prints a line starting with
; "FAIL" that names the case, so a run's output is its list of faults.

class Suite {
    static Passed := 0
    static Failed := 0

    static Out(line) {
        FileAppend(line "`n", "*", "UTF-8")
    }

    static Fail(name, detail) {
        this.Failed += 1
        this.Out("FAIL " name ": " detail)
    }

    static Check(name, condition, detail := "") {
        if condition
            this.Passed += 1
        else
            this.Fail(name, detail = "" ? "condition is false" : detail)
    }

    static Equal(name, actual, expected) {
        ; == compares case-sensitively; text results differ in case alone
        ; when a codec gets Base64 wrong.
        if actual == expected
            this.Passed += 1
        else
            this.Fail(name, "got " Show(actual) ", expected " Show(expected))
    }

    ; Runs action, whose result must be expected; an error it throws fails
    ; this check alone.
    static Returns(name, action, expected) {
        try {
            actual := action()
        } catch Any as thrown {
            return this.Fail(name, "threw " Type(thrown) ": " thrown.Message)
        }
        this.Equal(name, actual, expected)
    }

    ; Runs action, which must throw an error of class kind whose message holds
    ; every string of needles.
    static Throws(name, action, kind, needles*) {
        try {
            result := action()
        } catch Any as thrown {
            if !(thrown is kind)
                return this.Fail(name, "threw " Type(thrown) " (" thrown.Message "), expected " kind.Prototype.__Class)
            for needle in needles {
                if !InStr(thrown.Message, needle, true)
                    return this.Fail(name, "the message " Show(thrown.Message) " does not name " Show(needle))
            }
            return this.Passed += 1
        }
        this.Fail(name, "returned " Show(result ?? "") " instead of throwing " kind.Prototype.__Class)
    }

    ; Runs one group of cases; an error that escapes one is a failure of the
    ; group, and the groups after it still run.
    static Group(name, body) {
        try {
            body()
        } catch Any as thrown {
            this.Fail(name, "stopped by " Type(thrown) ": " thrown.Message " (" thrown.What ", line " thrown.Line ")")
        }
    }

    static Finish() {
        this.Out(this.Passed " passed, " this.Failed " failed")
        ExitApp(this.Failed ? 1 : 0)
    }
}

; A value as the failure lines show it: text quoted, with the characters
; below the space and above "~" as U+ codes, and cut short when long.
Show(value) {
    if value is Buffer
        return "Buffer[" value.Size "] " BufferHex(value, 64)
    if !(value is String)
        return String(value)
    shown := ""
    loop parse SubStr(value, 1, 80) {
        code := Ord(A_LoopField)
        shown .= (code < 32 || code > 126) ? Format("<U+{:04X}>", code) : A_LoopField
    }
    return '"' shown (StrLen(value) > 80 ? '"... (' StrLen(value) ' characters)' : '"')
}

BufferHex(data, limit := -1) {
    count := limit < 0 ? data.Size : Min(limit, data.Size)
    hex := ""
    loop count
        hex .= Format("{:02X}", NumGet(data, A_Index - 1, "UChar"))
    return count < data.Size ? hex "..." : hex
}

; A Buffer holding the bytes of an array of numbers 0 to 255.
BufferOf(values) {
    data := Buffer(values.Length)
    for value in values
        NumPut("UChar", value, data, A_Index - 1)
    return data
}

; The bytes StrPut writes for text in encoding, without the terminating zero.
TextBytes(text, encoding) {
    ; A number alone would be taken for StrPut's Length.
    encoding := IsInteger(encoding) ? "CP" encoding : encoding
    size := StrPut(text, encoding) - StrPut("", encoding)
    data := Buffer(size + StrPut("", encoding), 0)
    StrPut(text, data, encoding)
    return BufferOf(ByteArray(data, size))
}

ByteArray(data, count := -1) {
    values := []
    loop count < 0 ? data.Size : count
        values.Push(NumGet(data, A_Index - 1, "UChar"))
    return values
}

SameBytes(a, b) {
    return a.Size = b.Size && (a.Size = 0 || DllCall("msvcrt\memcmp", "Ptr", a.Ptr, "Ptr", b.Ptr, "UPtr", a.Size, "Cdecl Int") = 0)
}

; count random bytes, none of them zero (the library reads up to a zero).
RandomBytes(count) {
    data := Buffer(count)
    ; Four at a time, then each zero replaced: a loop of a million lines is
    ; slow in AutoHotkey, and about one byte in 256 comes out zero.
    loop count // 4
        NumPut("UInt", Random(0, 0xFFFFFFFF), data, (A_Index - 1) * 4)
    loop Mod(count, 4)
        NumPut("UChar", Random(0, 255), data, count - A_Index)
    offset := 0
    while offset < count && (found := DllCall("msvcrt\memchr", "Ptr", data.Ptr + offset, "Int", 0, "UPtr", count - offset, "Cdecl Ptr")) {
        NumPut("UChar", Random(1, 255), found)
        offset := found - data.Ptr + 1
    }
    return data
}

; count random bytes, zeros among them as they come (one in 256).
RandomBinary(count) {
    data := Buffer(count)
    loop count // 4
        NumPut("UInt", Random(0, 0xFFFFFFFF), data, (A_Index - 1) * 4)
    loop Mod(count, 4)
        NumPut("UChar", Random(0, 255), data, count - A_Index)
    return data
}

; How many bytes of data are zero.
ZeroCount(data) {
    count := 0, offset := 0
    while offset < data.Size && (found := DllCall("msvcrt\memchr", "Ptr", data.Ptr + offset, "Int", 0, "UPtr", data.Size - offset, "Cdecl Ptr")) {
        count += 1
        offset := found - data.Ptr + 1
    }
    return count
}

; The Base64 text of the first size bytes of data from Windows' own encoder
; (crypt32's CryptBinaryToStringA, without line breaks): an oracle for
; inputs too large for the model.
WindowsBase64(data, size := -1) {
    static flags := 0x40000001      ; CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF
    size := size < 0 ? data.Size : size
    if !size
        return ""
    length := 0
    DllCall("crypt32\CryptBinaryToStringA", "Ptr", data.Ptr, "UInt", size, "UInt", flags, "Ptr", 0, "UInt*", &length)
    text := Buffer(length)
    if !DllCall("crypt32\CryptBinaryToStringA", "Ptr", data.Ptr, "UInt", size, "UInt", flags, "Ptr", text.Ptr, "UInt*", &length)
        throw Error("CryptBinaryToStringA failed with error " A_LastError)
    return StrGet(text, length, "CP0")
}

; path made absolute, with its "." and ".." resolved, the way Windows does it.
FullPath(path) {
    size := DllCall("kernel32\GetFullPathNameW", "Str", path, "UInt", 0, "Ptr", 0, "Ptr", 0, "UInt")
    full := Buffer(size * 2)
    DllCall("kernel32\GetFullPathNameW", "Str", path, "UInt", size, "Ptr", full.Ptr, "Ptr", 0, "UInt")
    return StrGet(full, "UTF-16")
}
