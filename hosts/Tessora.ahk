#Requires AutoHotkey v2.0

; Tessora: Base32 and Base64 (RFC 4648) for AutoHotkey v2, through Tessora.dll.
;
;     #Include Tessora.ahk
;     Tessora.Load()                              ; or Tessora.Load("C:\path\to\Tessora")
;     MsgBox Tessora.Base64Encode("foo")          ; Zm9v
;     MsgBox Tessora.Base64Decode("Zm9v")         ; foo
;     bytes := Tessora.Base64DecodeBuffer("QQBC") ; a Buffer of 3 bytes: 41 00 42
;
; Load takes the DLL of the interpreter's bitness: x64\Tessora.dll (64-bit
; AutoHotkey, A_PtrSize = 8) or x86\Tessora.dll (32-bit) below the folder,
; else Tessora.dll in the folder itself, where the release zip of that bitness
; puts it (Tessora-<version>-win64.zip or -win32.zip). A relative folder is
; taken from the working folder (A_WorkingDir), as FileExist and Run take
; theirs and as the C# and Python modules of Tessora take a relative path;
; write A_ScriptDir "\lib" for a folder beside the script. Without a folder
; it looks beside the script, then beside this file. The first call of any
; other method loads it that way if Load was not called.
;
; For each codec, Base32... and Base64...:
;   Encode(text, encoding := "CP0")        text -> String
;   EncodeBuffer(data, size := -1)         the first size bytes of a Buffer (all of
;                                          them by default) -> String
;   Decode(text, encoding := "CP0")        String -> decoded bytes read as text
;   DecodeBuffer(text)                     String -> Buffer of exactly the decoded bytes
;
; An encoding is any that StrPut and StrGet take: "CP0" (the ANSI code page),
; "UTF-8", "UTF-16", "CPnnn" or the number nnn alone. Decode reads the bytes
; in it, zeros included (an even count of them in UTF-16). Encode can pass
; the library only bytes without a zero, which rules out most UTF-16 (CP1200)
; text: every character below U+0100, ASCII included, has a zero byte there,
; so Encode throws a ValueError naming the first one; the single- and
; multi-byte code pages and UTF-8 turn no character but U+0000 into a zero
; byte.
;
; The library reads each argument up to its first zero byte. Rather than
; encode or decode less than it was given, a method here throws a ValueError
; when its text holds a binary zero or its bytes hold a zero, and says where.
;
; The library hands back pointers into two buffers of its own, one shared by
; the encoders and one by the decoders, each overwritten by the next call of
; its pair. AutoHotkey runs a script on one thread, but a hotkey, timer or
; message handler can interrupt a method between two lines and call Tessora
; itself; so each call and the copy of its result run under Critical, which
; holds such interruptions back until the copy is made.

class Tessora {
    static Module := 0
    static Entries := Map()

    ; Loads Tessora.dll and finds its four functions; returns the module
    ; handle. The module stays loaded for as long as the script runs: a
    ; DllCall by name would load and free a DLL that nothing else holds, and
    ; with it the buffers that its results point into.
    static Load(folder := "") {
        if this.Module
            return this.Module
        bits := A_PtrSize * 8
        subfolder := A_PtrSize = 8 ? "x64" : "x86"
        folders := []
        if folder != "" {
            folders.Push(folder)
        } else {
            SplitPath(A_LineFile, , &here)
            folders.Push(A_ScriptDir)
            if here != A_ScriptDir
                folders.Push(here)
        }
        ; memchr and the like come from msvcrt, which a DllCall would
        ; otherwise load and free again on every call.
        DllCall("kernel32\LoadLibraryW", "Str", "msvcrt.dll", "Ptr")
        tried := ""
        for where in folders {
            where := RTrim(where, "\/")
            for path in [where "\" subfolder "\Tessora.dll", where "\Tessora.dll"] {
                ; LoadLibraryW would take a relative path through the DLL
                ; search order, the interpreter's folder first.
                path := this._FullPath(path)
                module := DllCall("kernel32\LoadLibraryW", "Str", path, "Ptr")
                if module {
                    this._Resolve(module, path)
                    return module
                }
                tried .= "`n  " path ": " this._LoadFailure(A_LastError, bits, subfolder)
            }
        }
        throw Error("Cannot load Tessora.dll:" tried, "Tessora.Load")
    }

    static Base32Encode(text, encoding := "CP0") {
        return this._Encode("GetBase32Encode", this._TextArgument(text, encoding, "Base32Encode"))
    }

    static Base32EncodeBuffer(data, size := -1) {
        return this._Encode("GetBase32Encode", this._BufferArgument(data, size, "Base32EncodeBuffer"))
    }

    static Base32Decode(text, encoding := "CP0") {
        return this._BufferText(this.Base32DecodeBuffer(text), encoding)
    }

    static Base32DecodeBuffer(text) {
        return this._Decode("GetBase32Decode", this._TextArgument(text, "CP0", "Base32DecodeBuffer"), 8)
    }

    static Base64Encode(text, encoding := "CP0") {
        return this._Encode("GetBase64Encode", this._TextArgument(text, encoding, "Base64Encode"))
    }

    static Base64EncodeBuffer(data, size := -1) {
        return this._Encode("GetBase64Encode", this._BufferArgument(data, size, "Base64EncodeBuffer"))
    }

    static Base64Decode(text, encoding := "CP0") {
        return this._BufferText(this.Base64DecodeBuffer(text), encoding)
    }

    static Base64DecodeBuffer(text) {
        return this._Decode("GetBase64Decode", this._TextArgument(text, "CP0", "Base64DecodeBuffer"), 4)
    }

    ; --- Loading -------------------------------------------------------------

    static _Resolve(module, path) {
        entries := Map()
        for name in ["GetBase32Decode", "GetBase32Encode", "GetBase64Decode", "GetBase64Encode"] {
            entry := DllCall("kernel32\GetProcAddress", "Ptr", module, "AStr", name, "Ptr")
            if !entry {
                DllCall("kernel32\FreeLibrary", "Ptr", module)
                throw Error(path " exports no " name ": not a Tessora.dll", "Tessora.Load")
            }
            entries[name] := entry
        }
        this.Entries := entries
        this.Module := module
    }

    ; path made absolute against the working folder, which is the process's
    ; current directory: SetWorkingDir sets both.
    static _FullPath(path) {
        size := DllCall("kernel32\GetFullPathNameW", "Str", path, "UInt", 0, "Ptr", 0, "Ptr", 0, "UInt")
        if !size
            return path
        full := Buffer(size * 2)
        DllCall("kernel32\GetFullPathNameW", "Str", path, "UInt", size, "Ptr", full.Ptr, "Ptr", 0, "UInt")
        return StrGet(full, "UTF-16")
    }

    static _LoadFailure(code, bits, subfolder) {
        switch code {
            case 2, 3, 126:
                return "not found"
            case 5:
                return "access denied (error 5)"
            case 193:
                return "error 193, not a " bits "-bit DLL: " bits "-bit AutoHotkey needs the Tessora.dll of Tessora-<version>-"
                    . (bits = 64 ? "win64" : "win32") ".zip (the " subfolder " folder)"
            default:
                return "Windows error " code
        }
    }

    static _Entry(name) {
        if !this.Module
            this.Load()
        return this.Entries[name]
    }

    ; --- Arguments -----------------------------------------------------------
    ; Each is a Buffer: the bytes for the library, then a zero byte.

    static _TextArgument(text, encoding, caller) {
        text := String(text)
        ; Most string functions stop at a binary zero, but StrLen counts the
        ; whole string and lstrlenW stops at its first zero.
        measured := DllCall("kernel32\lstrlenW", "Ptr", StrPtr(text), "Int")
        if measured < StrLen(text)
            throw ValueError(caller ": character " (measured + 1) " (counting from 1) is a binary zero; the library reads "
                . "its argument only up to a zero byte, so this text cannot be passed to it whole", "Tessora." caller)
        encoding := this._Encoding(encoding)
        argument := Buffer(StrPut(text, encoding), 0)
        StrPut(text, argument, encoding)
        ; UTF-16 ends with two zero bytes and puts one in most characters; the
        ; library stops at the first either way, so only the end may hold one.
        zero := this._FindByte(argument, 0, argument.Size - this._UnitSize(encoding), 0)
        if zero >= 0
            throw ValueError(caller ": in " encoding ", byte " zero " (counting from 0) of this text is zero; use an "
                . "encoding that turns no character but the end into a zero byte (CP0, UTF-8)", "Tessora." caller)
        return argument
    }

    static _BufferArgument(data, size, caller) {
        if size < 0
            size := data.Size
        else if size > data.Size
            throw ValueError(caller ": size " size " is more than the " data.Size " bytes of the buffer", "Tessora." caller)
        zero := this._FindByte(data, 0, size, 0)
        if zero >= 0
            throw ValueError(caller ": the byte at offset " zero " (counting from 0) is zero; the library reads its "
                . "argument only up to a zero byte, so these bytes cannot be encoded through it", "Tessora." caller)
        argument := Buffer(size + 1, 0)
        if size
            DllCall("kernel32\RtlMoveMemory", "Ptr", argument.Ptr, "Ptr", data.Ptr, "UPtr", size)
        return argument
    }

    ; The offset from the start of data of the first byte equal to value
    ; within [offset, offset + count), or -1.
    static _FindByte(data, offset, count, value) {
        if count <= 0
            return -1
        found := DllCall("msvcrt\memchr", "Ptr", data.Ptr + offset, "Int", value, "UPtr", count, "Cdecl Ptr")
        return found ? found - data.Ptr : -1
    }

    ; --- Calls ---------------------------------------------------------------
    ; Critical from the call until the result is copied: a thread that
    ; interrupted in between could call the same pair and overwrite the
    ; buffer. The caller's own Critical setting comes back afterwards.

    static _Encode(name, argument) {
        entry := this._Entry(name)
        wasCritical := A_IsCritical
        Critical "On"
        try {
            result := DllCall(entry, "Ptr", argument.Ptr, "Ptr")
            if !result
                throw Error("Tessora.dll returned no result", "Tessora." name)
            return StrGet(result, "CP0")
        } finally {
            Critical wasCritical
        }
    }

    static _Decode(name, argument, period) {
        entry := this._Entry(name)
        count := this._DecodedLength(argument, argument.Size - 1, period)
        bytes := Buffer(count)
        wasCritical := A_IsCritical
        Critical "On"
        try {
            result := DllCall(entry, "Ptr", argument.Ptr, "Ptr")
            if !result
                throw Error("Tessora.dll returned no result", "Tessora." name)
            if count
                DllCall("kernel32\RtlMoveMemory", "Ptr", bytes.Ptr, "Ptr", result, "UPtr", count)
        } finally {
            Critical wasCritical
        }
        return bytes
    }

    static _BufferText(bytes, encoding) {
        encoding := this._Encoding(encoding)
        ; A negative length reads exactly that many code units, zeros
        ; included: 2 bytes each in UTF-16.
        unit := this._UnitSize(encoding)
        if Mod(bytes.Size, unit)
            throw ValueError("the " bytes.Size " decoded bytes are not a whole number of " unit "-byte units of "
                . encoding, "Tessora.Decode")
        return bytes.Size ? StrGet(bytes, -(bytes.Size // unit), encoding) : ""
    }

    static _Encoding(encoding) {
        return IsInteger(encoding) ? "CP" encoding : encoding
    }

    ; The bytes of one code unit of encoding, which its terminating zero
    ; takes up: 2 for UTF-16, 1 for the others StrPut writes.
    static _UnitSize(encoding) {
        return StrPut("", encoding)
    }

    ; --- The decoded length --------------------------------------------------

    ; How many bytes a decoder writes for the first `symbols` bytes of
    ; argument: one for each symbol that completes a byte, unless that symbol
    ; is "=". A decoded result may hold zero bytes, so this count, not the
    ; first zero in the buffer, says how much of it to copy.
    static _DecodedLength(argument, symbols, period) {
        count := 0
        ; Indices 0 to symbols - 1 hold (symbols - k + period - 1) // period
        ; of those whose remainder, divided by period, is k.
        loop period {
            k := A_Index - 1
            if this._CompletesByte(k, period)
                count += (symbols - k + period - 1) // period
        }
        offset := 0
        loop {
            k := this._FindByte(argument, offset, symbols - offset, 61)   ; 61: "="
            if k < 0
                break
            if this._CompletesByte(k, period)
                count -= 1
            offset := k + 1
        }
        return count
    }

    ; Whether the symbol at index k (from 0) completes a byte: in Base64
    ; (period 4) 4 symbols make 3 bytes, in Base32 (period 8) 8 symbols make
    ; 5. Keep the two switch blocks in this form: tests/hosts/declarations
    ; reads their case lists and compares them with the library's.
    static _CompletesByte(k, period) {
        if period = 4 {
            switch Mod(k, 4) {
                case 1, 2, 3: return true
            }
        } else {
            switch Mod(k, 8) {
                case 1, 3, 4, 6, 7: return true
            }
        }
        return false
    }
}
