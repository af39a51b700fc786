#Requires AutoHotkey v2.0

; Tessora: Base32 and Base64 (RFC 4648) for AutoHotkey v2, through Tessora.dll.
;
;     #Include Tessora.ahk
;     Tessora.Load()                              ; or Tessora.Load("C:\path\to\Tessora")
;     MsgBox Tessora.Base64Encode("foo")          ; Zm9v
;     MsgBox Tessora.Base64Decode("Zm9v")         ; foo
;     bytes := Tessora.Base64DecodeBuffer("QQBC") ; a Buffer of 3 bytes: 41 00 42
;     text := Tessora.Base64EncodeFile("photo.png")
;     Tessora.Base64DecodeToFile(text, "copy.png")
;
; Load takes the DLL of the interpreter's bitness: x64\Tessora.dll (64-bit
; AutoHotkey, A_PtrSize = 8) or x86\Tessora.dll (32-bit) below the folder,
; else Tessora.dll in the folder itself, where the release zip of that bitness
; puts it (Tessora-<version>-win64.zip or -win32.zip). A file that is there
; but does not load (the DLL of the other bitness, say) is an error that
; names it, not a reason to try the next one. A relative folder is taken from
; the working folder (A_WorkingDir), as FileExist and Run take theirs and as
; the C# and Python modules of Tessora take a relative path; write
; A_ScriptDir "\lib" for a folder beside the script. Without a folder it
; looks beside the script, then beside this file. The first call of any other
; method loads it that way if Load was not called. One DLL serves the whole
; run: Load again with another folder throws an error naming both.
;
; For each codec, Base32... and Base64...:
;   Encode(text, encoding := "CP0")        text -> String
;   EncodeBuffer(data, size := -1)         the first size bytes of a Buffer (all of
;                                          them by default) -> String
;   EncodeFile(path)                       the bytes of a file -> String
;   Decode(text, encoding := "CP0")        String -> decoded bytes read as text
;   DecodeBuffer(text)                     String -> Buffer of exactly the decoded bytes
;   DecodeToFile(text, path)               String -> the file at path, replaced
;                                          whole; returns the count of bytes
;
; Text as users meet it (data: a Buffer, all its bytes, or a String, its
; bytes in encoding):
;   Base64EncodeLines(data, lineLength := 76, lineEnd := "`r`n", encoding := "CP0")
;   Base32EncodeLines(data, lineLength := 64, lineEnd := "`r`n", encoding := "CP0")
;                                          -> String in lines: MIME is (76, "`r`n"),
;                                          PEM (64, "`n"). A line end follows every
;                                          line, the last one too, and no data gives
;                                          "" (as Python's base64.encodebytes). The
;                                          length is a multiple of 4 (Base64) or 8
;                                          (Base32), so lines hold whole groups, and
;                                          at most 65535; any other is a ValueError.
;   Base64DecodeLines(text), Base32DecodeLines(text)
;                                          -> Buffer, CR, LF, tab and space skipped
;   Base64UrlEncode(data, pad := false, encoding := "CP0")
;                                          -> String with "-" and "_" for "+" and "/",
;                                          without "=" unless pad (JSON Web Tokens)
;   Base64UrlDecode(text, encoding := "CP0"), Base64UrlDecodeBuffer(text)
;                                          "-" and "_", padding or none
;   Base32DecodeLoose(text)                -> Buffer: lower case read as upper, white
;                                          space and hyphens skipped, as people
;                                          write TOTP secrets ("jbsw y3dp-ehpk")
;
; The plain decoders keep the library's rule, by which a character outside
; the alphabet is the symbol of value 0: Base64DecodeBuffer("Zm9v`r`nYmFy")
; reads CR and LF as two "A"s and gives 7 wrong bytes, not "foobar"; that
; text needs Base64DecodeLines. The text of every decoder is checked (ASCII,
; no zero) as given, so an error counts its characters before any is
; skipped.
;
; An encoding is any that StrPut and StrGet take: "CP0" (the ANSI code page),
; "UTF-8", "UTF-16", "CPnnn" or the number nnn alone. The encoders take any
; bytes, zeros included, so UTF-16 text and binary files too. Decode reads the
; decoded bytes in the encoding, zeros included (an even count of them in
; UTF-16). The text a decoder reads must be ASCII: a binary zero or any
; character above U+007F is a ValueError that says where, since the library
; would read the first as the end and the ANSI code page would turn the
; others into bytes that differ from machine to machine. DecodeToFile writes
; a new file beside the target and moves it over the target only once all of
; it is written, so a failure (no such folder, a read-only target, a full
; disk) leaves the old file as it was and throws an OSError naming the path.
;
; The library hands back pointers into two buffers of its own, one shared by
; the encoders and one by the decoders, each overwritten by the next call of
; its pair. AutoHotkey runs a script on one thread, but a hotkey, timer or
; message handler can interrupt it between two lines, and a message sent from
; another process (SendMessage, WM_COPYDATA) reaches its OnMessage handler
; whenever the interpreter checks its messages, which it does every 16 ms even
; under Critical "On". So each library call and the copy of its result run
; under Critical -1, which stops those checks until the copy is made; the
; caller's own Critical setting comes back afterwards.

class Tessora {
    static Module := 0
    static Path := ""
    static Entries := Map()

    ; What the encoders need of each codec: a group of groupBytes bytes becomes
    ; period symbols of bits bits each. pairs is a table of the two symbols of
    ; every 2 * bits bits, made the first time a group holds a zero.
    static _Codecs := Map(
        "GetBase64Encode", {alphabet: "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
            groupBytes: 3, period: 4, bits: 6, fillType: "UShort", symbolsType: "UInt", padding: 0x3D3D3D3D, pairs: 0},
        "GetBase32Encode", {alphabet: "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567",
            groupBytes: 5, period: 8, bits: 5, fillType: "UInt", symbolsType: "Int64", padding: 0x3D3D3D3D3D3D3D3D, pairs: 0})

    ; Loads Tessora.dll and finds its four functions; returns the module
    ; handle. The module stays loaded for as long as the script runs: a
    ; DllCall by name would load and free a DLL that nothing else holds, and
    ; with it the buffers that its results point into.
    static Load(folder := "") {
        if this.Module {
            if folder = "" || this._Holds(folder)
                return this.Module
            throw Error("Load(" folder "): Tessora.dll is already loaded from " this.Path "; one DLL serves the "
                . "whole run, so Load cannot take the one in " this._FullPath(folder), "Tessora.Load")
        }
        bits := A_PtrSize * 8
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
            for path in this._Candidates(where) {
                module := DllCall("kernel32\LoadLibraryW", "Str", path, "Ptr")
                if module {
                    this._Resolve(module, path)
                    return module
                }
                code := A_LastError
                ; A file that is there but does not load is a broken install;
                ; taking the next one would only hide that.
                if FileExist(path) && !InStr(FileExist(path), "D")
                    throw Error("Cannot load " path ": " this._LoadFailure(code, bits, true), "Tessora.Load")
                tried .= "`n  " path ": " this._LoadFailure(code, bits, false)
            }
        }
        throw Error("Cannot load Tessora.dll:" tried, "Tessora.Load")
    }

    static Base32Encode(text, encoding := "CP0") {
        return this._Encode("GetBase32Encode", this._TextArgument(text, encoding))
    }

    static Base32EncodeBuffer(data, size := -1) {
        return this._Encode("GetBase32Encode", this._BufferArgument(data, size, "Base32EncodeBuffer"))
    }

    static Base32EncodeFile(path) {
        return this._Encode("GetBase32Encode", this._FileArgument(path, "Base32EncodeFile"))
    }

    static Base32Decode(text, encoding := "CP0") {
        return this._BufferText(this._Decode("GetBase32Decode", text, "Base32Decode"), encoding, "Base32Decode")
    }

    static Base32DecodeBuffer(text) {
        return this._Decode("GetBase32Decode", text, "Base32DecodeBuffer")
    }

    static Base32DecodeToFile(text, path) {
        return this._WriteFile(this._Decode("GetBase32Decode", text, "Base32DecodeToFile"), path, "Base32DecodeToFile")
    }

    static Base64Encode(text, encoding := "CP0") {
        return this._Encode("GetBase64Encode", this._TextArgument(text, encoding))
    }

    static Base64EncodeBuffer(data, size := -1) {
        return this._Encode("GetBase64Encode", this._BufferArgument(data, size, "Base64EncodeBuffer"))
    }

    static Base64EncodeFile(path) {
        return this._Encode("GetBase64Encode", this._FileArgument(path, "Base64EncodeFile"))
    }

    static Base64Decode(text, encoding := "CP0") {
        return this._BufferText(this._Decode("GetBase64Decode", text, "Base64Decode"), encoding, "Base64Decode")
    }

    static Base64DecodeBuffer(text) {
        return this._Decode("GetBase64Decode", text, "Base64DecodeBuffer")
    }

    static Base64DecodeToFile(text, path) {
        return this._WriteFile(this._Decode("GetBase64Decode", text, "Base64DecodeToFile"), path, "Base64DecodeToFile")
    }

    ; --- Text as users meet it -------------------------------------------------

    static Base64EncodeLines(data, lineLength := 76, lineEnd := "`r`n", encoding := "CP0") {
        return this._Lines(this._Encode("GetBase64Encode", this._DataArgument(data, encoding, "Base64EncodeLines")),
            lineLength, lineEnd, 4, "Base64EncodeLines")
    }

    static Base32EncodeLines(data, lineLength := 64, lineEnd := "`r`n", encoding := "CP0") {
        return this._Lines(this._Encode("GetBase32Encode", this._DataArgument(data, encoding, "Base32EncodeLines")),
            lineLength, lineEnd, 8, "Base32EncodeLines")
    }

    static Base64DecodeLines(text) {
        return this._Decode("GetBase64Decode", this._WithoutSpace(this._DecoderText(text, "Base64DecodeLines")),
            "Base64DecodeLines", true)
    }

    static Base32DecodeLines(text) {
        return this._Decode("GetBase32Decode", this._WithoutSpace(this._DecoderText(text, "Base32DecodeLines")),
            "Base32DecodeLines", true)
    }

    ; Base32 as people type it: "jbsw y3dp-ehpk 3pxp". The text is checked
    ; before anything is dropped or folded, so an error counts its characters
    ; as given, and StrUpper only ever sees ASCII.
    static Base32DecodeLoose(text) {
        text := StrUpper(this._WithoutSpace(this._DecoderText(text, "Base32DecodeLoose")))
        return this._Decode("GetBase32Decode", StrReplace(text, "-"), "Base32DecodeLoose", true)
    }

    static Base64UrlEncode(data, pad := false, encoding := "CP0") {
        text := this._Encode("GetBase64Encode", this._DataArgument(data, encoding, "Base64UrlEncode"))
        text := StrReplace(StrReplace(text, "+", "-"), "/", "_")
        return pad ? text : RTrim(text, "=")
    }

    static Base64UrlDecode(text, encoding := "CP0") {
        return this._BufferText(this._UrlDecode(text, "Base64UrlDecode"), encoding, "Base64UrlDecode")
    }

    static Base64UrlDecodeBuffer(text) {
        return this._UrlDecode(text, "Base64UrlDecodeBuffer")
    }

    ; The library reads text without its padding as if it were there, so
    ; "-" and "_" are all there is to turn back.
    static _UrlDecode(text, caller) {
        text := this._DecoderText(text, caller)
        return this._Decode("GetBase64Decode", StrReplace(StrReplace(text, "-", "+"), "_", "/"), caller, true)
    }

    ; The encoded text in lines of lineLength symbols, each followed by
    ; lineEnd, the last one too; no text gives no lines. A line holds whole
    ; groups of period symbols, so each decodes on its own. One RegExReplace
    ; writes every full line: a loop of SubStr, one line a pass, takes half
    ; as long again. PCRE counts a repeat up to 65535.
    static _Lines(text, lineLength, lineEnd, period, caller) {
        if !IsInteger(lineLength) || lineLength <= 0 || Mod(lineLength, period)
            throw ValueError(caller ": the line length " lineLength " is not a positive multiple of " period
                . ", so lines would split the groups of " period " symbols", "Tessora." caller)
        length := StrLen(text)
        if length <= lineLength
            return length ? text lineEnd : ""
        if lineLength > 65535
            throw ValueError(caller ": the line length " lineLength " is more than 65535", "Tessora." caller)
        lines := RegExReplace(text, "s).{" lineLength "}", "$0" StrReplace(lineEnd, "$", "$$"))
        return Mod(length, lineLength) ? lines lineEnd : lines
    }

    ; One studied RegExReplace takes about half as long as a StrReplace for
    ; each of the four.
    static _WithoutSpace(text) {
        return RegExReplace(text, "S)[\r\n\t ]+")
    }

    ; text as a String, once _CheckDecoderText has found it to hold neither
    ; a zero nor any character beyond ASCII, so that an error counts
    ; characters of the text as given, before any is dropped. What is made
    ; of it by dropping, folding or swapping ASCII is ASCII too, so _Decode
    ; is told it is checked.
    static _DecoderText(text, caller) {
        text := String(text)
        this._CheckDecoderText(text, caller)
        return text
    }

    static _DataArgument(data, encoding, caller) {
        return data is Buffer ? this._BufferArgument(data, -1, caller) : this._TextArgument(data, encoding)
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
        this.Path := path
    }

    ; The files Load tries in folder, in order, as full paths: LoadLibraryW
    ; would take a relative path through the DLL search order, the
    ; interpreter's folder first.
    static _Candidates(folder) {
        folder := RTrim(folder, "\/")
        subfolder := A_PtrSize = 8 ? "x64" : "x86"
        return [this._FullPath(folder "\" subfolder "\Tessora.dll"), this._FullPath(folder "\Tessora.dll")]
    }

    ; Whether the loaded DLL is one Load(folder) would take.
    static _Holds(folder) {
        for path in this._Candidates(folder) {
            if path = this.Path
                return true
        }
        return false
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

    static _LoadFailure(code, bits, exists) {
        switch code {
            case 2, 3, 126:
                return exists ? "Windows error " code ", a DLL it needs is missing" : "not found"
            case 5:
                return "access denied (error 5)"
            case 193:
                return "error 193, not a " bits "-bit DLL: " bits "-bit AutoHotkey needs the Tessora.dll of Tessora-<version>-"
                    . (bits = 64 ? "win64" : "win32") ".zip (the " (bits = 64 ? "x64" : "x86") " folder)"
            default:
                return "Windows error " code
        }
    }

    static _Entry(name) {
        if !this.Module
            this.Load()
        return this.Entries[name]
    }

    ; --- Encoder arguments ---------------------------------------------------
    ; Each is a Buffer of this module's own: the bytes to encode, then one
    ; zero byte. The encoder may overwrite the bytes.

    static _TextArgument(text, encoding) {
        text := String(text)
        encoding := this._Encoding(encoding)
        unit := this._UnitSize(encoding)
        size := StrPut(text, encoding) - unit
        argument := Buffer(size + 1)
        ; UTF-16 is the string's own form, which needs no conversion; the
        ; others end in one zero byte, which StrPut writes.
        if unit = 2
            DllCall("kernel32\RtlMoveMemory", "Ptr", argument.Ptr, "Ptr", StrPtr(text), "UPtr", size)
        else
            StrPut(text, argument, encoding)
        NumPut("UChar", 0, argument, size)
        return argument
    }

    static _BufferArgument(data, size, caller) {
        if size < 0
            size := data.Size
        else if size > data.Size
            throw ValueError(caller ": size " size " is more than the " data.Size " bytes of the buffer", "Tessora." caller)
        argument := Buffer(size + 1)
        if size
            DllCall("kernel32\RtlMoveMemory", "Ptr", argument.Ptr, "Ptr", data.Ptr, "UPtr", size)
        NumPut("UChar", 0, argument, size)
        return argument
    }

    static _FileArgument(path, caller) {
        path := this._FullPath(path)
        try {
            opened := FileOpen(path, "r")
        } catch OSError as thrown {
            throw this._FileError(thrown.Number, caller, "cannot read " path)
        }
        size := opened.Length
        argument := Buffer(size + 1)
        read := size ? opened.RawRead(argument, size) : 0
        opened.Close()
        if read != size
            throw Error(caller ": read " read " of the " size " bytes of " path, "Tessora." caller)
        NumPut("UChar", 0, argument, size)
        return argument
    }

    ; --- Calls ---------------------------------------------------------------
    ; Critical -1 from the call until the result is copied: an interruption
    ; in between could call the same pair and overwrite or free the buffer.

    ; The library reads its argument up to the first zero byte, and binary
    ; data and UTF-16 text are full of them. So each group (3 bytes in
    ; Base64, 5 in Base32) that holds a zero is overwritten in the argument
    ; with non-zero bytes before the one library call, and its symbols,
    ; computed here from the original bytes, are written over the library's
    ; afterwards. Data without a zero goes to the library as it is.
    static _Encode(name, argument) {
        entry := this._Entry(name)
        codec := this._Codecs[name]
        size := argument.Size - 1
        patches := this._HideZeroGroups(codec, argument, size)
        length := (size + codec.groupBytes - 1) // codec.groupBytes * codec.period
        text := Buffer(patches.Length ? length : 0)
        wasCritical := A_IsCritical
        Critical -1
        try {
            result := DllCall(entry, "Ptr", argument.Ptr, "Ptr")
            if !result
                throw Error("Tessora.dll returned no result", "Tessora." name)
            if !patches.Length
                return StrGet(result, "CP0")
            DllCall("kernel32\RtlMoveMemory", "Ptr", text.Ptr, "Ptr", result, "UPtr", length)
        } finally {
            Critical wasCritical
        }
        symbolsType := codec.symbolsType
        loop patches.Length // 2
            NumPut(symbolsType, patches[2 * A_Index], text, patches[2 * A_Index - 1])
        return StrGet(text, -length, "CP0")
    }

    ; Overwrites each group of the first size bytes of argument that holds a
    ; zero, found by memchr from the end of the last such group; returns the
    ; offset in the encoded text and the symbols of each, in turn, packed
    ; first symbol in the lowest byte as the text holds them. The symbols
    ; are worked out here, in the loop, since a method call would take as
    ; long again as the rest of it.
    static _HideZeroGroups(codec, argument, size) {
        patches := []
        if !codec.pairs
            codec.pairs := this._PairTable(codec)
        pairs := codec.pairs, groupBytes := codec.groupBytes, period := codec.period, fillType := codec.fillType
        base := argument.Ptr, offset := 0
        while offset < size && (found := DllCall("msvcrt\memchr", "Ptr", base + offset, "Int", 0, "UPtr", size - offset, "Cdecl Ptr")) {
            start := found - base
            start -= Mod(start, groupBytes)
            if start + groupBytes > size {
                patches.Push(start // groupBytes * period, this._LastGroupSymbols(codec, argument, start, size - start))
                loop size - start
                    NumPut("UChar", 0x41, argument, start + A_Index - 1)
                break
            }
            ; The group's bits, its first byte highest; each entry of pairs
            ; holds the two symbols of 2 * bits of them.
            if period = 4 {
                value := NumGet(argument, start, "UChar") << 16 | NumGet(argument, start + 1, "UChar") << 8
                    | NumGet(argument, start + 2, "UChar")
                symbols := NumGet(pairs, value >> 12 << 1, "UShort") | NumGet(pairs, (value & 0xFFF) << 1, "UShort") << 16
            } else {
                value := NumGet(argument, start, "UChar") << 32 | NumGet(argument, start + 1, "UChar") << 24
                    | NumGet(argument, start + 2, "UChar") << 16 | NumGet(argument, start + 3, "UChar") << 8
                    | NumGet(argument, start + 4, "UChar")
                symbols := NumGet(pairs, value >> 30 << 1, "UShort") | NumGet(pairs, (value >> 20 & 0x3FF) << 1, "UShort") << 16
                    | NumGet(pairs, (value >> 10 & 0x3FF) << 1, "UShort") << 32 | NumGet(pairs, (value & 0x3FF) << 1, "UShort") << 48
            }
            patches.Push(start // groupBytes * period, symbols)
            NumPut(fillType, 0x41414141, "UChar", 0x41, argument, start)
            offset := start + groupBytes
        }
        return patches
    }

    ; The symbols of the last group, of count bytes short of a whole one: as
    ; if zeros followed, which the loop above works out on a copy of it
    ; padded so, then "=" for each symbol that holds none of its bits.
    static _LastGroupSymbols(codec, data, start, count) {
        group := Buffer(codec.groupBytes + 1, 0)
        DllCall("kernel32\RtlMoveMemory", "Ptr", group.Ptr, "Ptr", data.Ptr + start, "UPtr", count)
        symbols := this._HideZeroGroups(codec, group, codec.groupBytes)[2]
        used := (count * 8 + codec.bits - 1) // codec.bits
        kept := (1 << (8 * used)) - 1
        return symbols & kept | codec.padding & ~kept
    }

    static _PairTable(codec) {
        bits := codec.bits, alphabet := codec.alphabet
        table := Buffer(2 << (2 * bits))
        loop 1 << (2 * bits) {
            pair := A_Index - 1
            NumPut("UShort", Ord(SubStr(alphabet, (pair >> bits) + 1, 1))
                | Ord(SubStr(alphabet, (pair & ((1 << bits) - 1)) + 1, 1)) << 8, table, 2 * pair)
        }
        return table
    }

    ; The decoded bytes of text: a Buffer of exactly as many as the decoder
    ; writes, zeros included.
    static _Decode(name, text, caller, checked := false) {
        entry := this._Entry(name)
        argument := this._DecoderArgument(text, caller, checked)
        count := this._DecodedLength(argument, argument.Size - 1, InStr(name, "64") ? 4 : 8)
        bytes := Buffer(count)
        wasCritical := A_IsCritical
        Critical -1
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

    ; The bytes of text for a decoder, then a zero byte. Text of ASCII alone is the same bytes in every code
    ; page; any other character would decode differently from machine to
    ; machine, so it is refused, as is a binary zero, where the library would
    ; stop reading.
    static _DecoderArgument(text, caller, checked := false) {
        text := String(text)
        size := checked ? StrLen(text) : this._CheckDecoderText(text, caller)
        argument := Buffer(size + 1)
        StrPut(text, argument, "UTF-8")
        return argument
    }

    ; The count of bytes of text, which is that of its characters.
    static _CheckDecoderText(text, caller) {
        ; StrLen counts the whole string, lstrlenW stops at its first zero.
        measured := DllCall("kernel32\lstrlenW", "Ptr", StrPtr(text), "Int")
        if measured < StrLen(text)
            throw ValueError(caller ": character " (measured + 1) " (counting from 1) is a binary zero; the library reads "
                . "its argument only up to a zero byte, so this text cannot be passed to it whole", "Tessora." caller)
        ; In UTF-8 each ASCII character is one byte and every other more.
        size := StrPut(text, "UTF-8") - 1
        if size != StrLen(text) {
            RegExMatch(text, "[^\x01-\x7F]", &other)
            throw ValueError(caller ": character " other.Pos " (counting from 1) is " Format("U+{:04X}", Ord(other[0]))
                . ", not ASCII; no Base32 or Base64 symbol is, and the library would read it as bytes of the "
                . "machine's code page", "Tessora." caller)
        }
        return size
    }

    static _BufferText(bytes, encoding, caller) {
        encoding := this._Encoding(encoding)
        ; A negative length reads exactly that many code units, zeros
        ; included: 2 bytes each in UTF-16.
        unit := this._UnitSize(encoding)
        if Mod(bytes.Size, unit)
            throw ValueError(caller ": the " bytes.Size " decoded bytes are not a whole number of " unit "-byte units of "
                . encoding, "Tessora." caller)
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

    ; --- Files ---------------------------------------------------------------

    ; Writes bytes into a new file in the folder of path, and moves that over
    ; path only once every byte is written and flushed: a failure on the way
    ; leaves the old file, if any, as it was. Returns the count of bytes.
    static _WriteFile(bytes, path, caller) {
        path := this._FullPath(path)
        ; Windows refuses to replace a read-only file, but Wine replaces it;
        ; so the module refuses it itself, the same everywhere. 0x11: a
        ; read-only file or a folder.
        attributes := DllCall("kernel32\GetFileAttributesW", "Str", path, "UInt")
        if attributes != 0xFFFFFFFF && (attributes & 0x11)
            throw this._FileError(5, caller, "cannot write " path)
        SplitPath(path, , &folder)
        name := Buffer(2 * 261)
        if !DllCall("kernel32\GetTempFileNameW", "Str", folder, "Str", "tsr", "UInt", 0, "Ptr", name.Ptr, "UInt")
            throw this._FileError(A_LastError, caller, "cannot write " path)
        temporary := StrGet(name, "UTF-16")
        failure := 0
        ; 0x40000000: GENERIC_WRITE; 5: TRUNCATE_EXISTING, the file
        ; GetTempFileNameW made.
        handle := DllCall("kernel32\CreateFileW", "Str", temporary, "UInt", 0x40000000, "UInt", 0, "Ptr", 0, "UInt", 5,
            "UInt", 0x80, "Ptr", 0, "Ptr")
        if handle = -1 {
            failure := A_LastError
        } else {
            offset := 0
            while !failure && offset < bytes.Size {
                written := 0
                if !DllCall("kernel32\WriteFile", "Ptr", handle, "Ptr", bytes.Ptr + offset,
                        "UInt", Min(bytes.Size - offset, 0x40000000), "UInt*", &written, "Ptr", 0) || !written
                    failure := A_LastError || 112     ; ERROR_DISK_FULL
                offset += written
            }
            if !failure && !DllCall("kernel32\FlushFileBuffers", "Ptr", handle)
                failure := A_LastError
            DllCall("kernel32\CloseHandle", "Ptr", handle)
        }
        ; 9: MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH.
        if !failure && !DllCall("kernel32\MoveFileExW", "Str", temporary, "Str", path, "UInt", 9)
            failure := A_LastError
        if failure {
            DllCall("kernel32\DeleteFileW", "Str", temporary)
            throw this._FileError(failure, caller, "cannot write " path)
        }
        return bytes.Size
    }

    ; An OSError for Windows error code, its message starting with the
    ; method and what failed.
    static _FileError(code, caller, failed) {
        thrown := OSError(code, "Tessora." caller)
        thrown.Message := caller ": " failed ": " thrown.Message
        return thrown
    }

    ; --- The decoded length --------------------------------------------------

    ; How many bytes a decoder writes for the first `symbols` bytes of
    ; argument: one for each symbol that completes a byte, unless that symbol
    ; is "=". A decoded result may hold zero bytes, so this count, not the
    ; first zero in the buffer, says how much of it to copy. Each run of "="
    ; is found by memchr and measured by strspn and taken away whole, so
    ; that text of padding alone costs one search, not one per "=".
    static _DecodedLength(argument, symbols, period) {
        completing := this._CompletingTable(period)
        whole := completing[period + 1]
        count := symbols // period * whole + completing[Mod(symbols, period) + 1]
        base := argument.Ptr, offset := 0
        while offset < symbols && (found := DllCall("msvcrt\memchr", "Ptr", base + offset, "Int", 61, "UPtr", symbols - offset, "Cdecl Ptr")) {
            start := found - base      ; 61: "="
            offset := start + DllCall("msvcrt\strspn", "Ptr", found, "AStr", "=", "Cdecl UPtr")
            count -= (offset // period - start // period) * whole + completing[Mod(offset, period) + 1]
                - completing[Mod(start, period) + 1]
        }
        return count
    }

    ; For period 4 or 8, the array whose entry r + 1 says how many of the
    ; indices 0 to r - 1 complete a byte (entry period + 1: all of them).
    static _CompletingTable(period) {
        static tables := Map()
        if !tables.Has(period) {
            table := [0]
            loop period
                table.Push(table[A_Index] + (this._CompletesByte(A_Index - 1, period) ? 1 : 0))
            tables[period] := table
        }
        return tables[period]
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
