; Text as users meet it: Base64 and Base32 in lines (MIME, PEM), base64url
; (JSON Web Tokens) and Base32 typed by people (TOTP secrets), against the
; model, Windows' own crypt32 and fixture files made with Python's base64.

; The model's text in lines, one symbol at a time: a line end after every
; lineLength symbols and after a last, shorter line.
ModelLines(text, lineLength, lineEnd) {
    lines := "", column := 0
    loop parse text {
        lines .= A_LoopField
        column += 1
        if column = lineLength
            lines .= lineEnd, column := 0
    }
    return column ? lines lineEnd : lines
}

RandomValues(count) {
    values := []
    loop count
        values.Push(Random(0, 255))
    return values
}

FixturePath(name) => A_LineFile "\..\fixtures\" name

FixtureBytes(name) {
    opened := FileOpen(FixturePath(name), "r")
    data := Buffer(opened.Length)
    opened.RawRead(data, data.Size)
    opened.Close()
    return data
}

FixtureText(name) => FileRead(FixturePath(name), "UTF-8-RAW")

TestLines() {
    ; codec, data, line length, line end, expected: Python's
    ; base64.encodebytes writes "\n" after the last line as well.
    cases := [
        ["Base64", "foobar", 4, "`n", "Zm9v`nYmFy`n"],
        ["Base64", "foobar", 76, "`n", "Zm9vYmFy`n"],
        ["Base64", "foob", 4, "`r`n", "Zm9v`r`nYg==`r`n"],
        ["Base64", "", 76, "`r`n", ""],
        ["Base32", "foobar", 8, "`r`n", "MZXW6YTB`r`nOI======`r`n"],
        ["Base32", "", 64, "`n", ""],
        ; A line end is text, not a RegExReplace template.
        ["Base64", "foobar", 4, "$0|$$", "Zm9v$0|$$YmFy$0|$$"],
    ]
    for row in cases
        Suite.Returns(row[1] "EncodeLines(" Show(row[2]) ", " row[3] ", " Show(row[4]) ")",
            Tessora.%row[1] "EncodeLines"%.Bind(Tessora, row[2], row[3], row[4]), row[5])

    ; Every size up to a few lines, zeros among the bytes, in each line
    ; length and line end, against the model; and back.
    for codec, lengths in Map("Base64", [4, 8, 64, 76], "Base32", [8, 16, 64, 72]) {
        codecModel := Model.%codec%
        for lineLength in lengths {
            for lineEnd in ["`r`n", "`n"] {
                loop 3 * lineLength {
                    values := RandomValues(A_Index - 1)
                    if values.Length > 4
                        values[3] := 0
                    name := codec "EncodeLines of " values.Length " bytes in lines of " lineLength " " Show(lineEnd)
                    expected := ModelLines(Model.Encode(codecModel, values), lineLength, lineEnd)
                    text := Tessora.%codec "EncodeLines"%(BufferOf(values), lineLength, lineEnd)
                    if text !== expected
                        return Suite.Equal(name, text, expected)
                    decoded := Tessora.%codec "DecodeLines"%(text)
                    if !SameBytes(decoded, BufferOf(values))
                        return Suite.Equal(codec "DecodeLines of " Show(text), BufferHex(decoded), BufferHex(BufferOf(values)))
                }
                Suite.Passed += 1
            }
        }
        ; Default lines: MIME's 76 for Base64, CRLF for both.
        values := RandomValues(200)
        Suite.Equal(codec "EncodeLines with the default line length and end",
            Tessora.%codec "EncodeLines"%(BufferOf(values)),
            ModelLines(Model.Encode(codecModel, values), codec = "Base64" ? 76 : 64, "`r`n"))
    }

    ; Every kind of white space the decoders skip, anywhere, even inside a
    ; group; and the trap they exist for: the plain decoders read each of
    ; them as the symbol of value 0, by the library's rule, as the model does.
    for codec, text in Map("Base64", "Zm9v`r`nYm`tFy`n Zm8= `r`n", "Base32", "MZXW 6YTB`r`n`tOI======`n") {
        Suite.Equal(codec "DecodeLines(" Show(text) ")", BufferHex(Tessora.%codec "DecodeLines"%(text)),
            codec = "Base64" ? "666F6F626172666F" : "666F6F626172")
        plain := Tessora.%codec "DecodeBuffer"%(text)
        Suite.Equal(codec "DecodeBuffer(" Show(text) ") reads white space as symbols", BufferHex(plain),
            BufferHex(BufferOf(Model.Decode(Model.%codec%, text))))
    }

    ; codec, line length: each that is not a whole number of groups.
    for row in [["Base64", 75], ["Base64", 0], ["Base64", -4], ["Base64", 2], ["Base64", "x"], ["Base32", 76],
            ["Base32", 4], ["Base32", 12]] {
        method := row[1] "EncodeLines"
        Suite.Throws(method " with lines of " Show(row[2]), Tessora.%method%.Bind(Tessora, "foobar", row[2]),
            ValueError, method ": the line length " row[2], row[1] = "Base64" ? "multiple of 4" : "multiple of 8")
    }
    Suite.Throws("Base64EncodeLines with lines of 65536", () => Tessora.Base64EncodeLines(Buffer(60000, 1), 65536),
        ValueError, "Base64EncodeLines: the line length 65536 is more than 65535")
    Suite.Equal("Base64EncodeLines with lines of 65532", StrLen(Tessora.Base64EncodeLines(Buffer(60000, 1), 65532, "`n")),
        80000 + 2)
    Suite.Throws("Base64UrlDecode of text beyond ASCII", () => Tessora.Base64UrlDecode("Zm9_é"), ValueError,
        "Base64UrlDecode: character 5 ", "U+00E9")
    ; An error counts characters of the text as given, line breaks and all.
    Suite.Throws("Base64DecodeLines of text beyond ASCII", () => Tessora.Base64DecodeLines("Zm9v`r`nZé"), ValueError,
        "Base64DecodeLines: character 8 ", "U+00E9")
    Suite.Throws("Base32DecodeLines of text with a zero", () => Tessora.Base32DecodeLines("MZXW`n6" Chr(0)), ValueError,
        "Base32DecodeLines: character 7 ")
}

; Large inputs against crypt32, which writes 64 symbols and CRLF a line.
; Wine's crypt32 puts a last group of 1 or 2 bytes on the line before when
; that is full, a line of 68, so the sizes here leave 0 or 3 to 47 bytes
; after the last whole line of 48.
TestLinesAgainstWindows() {
    static CRYPT_STRING_BASE64 := 1
    for size in [1, 2, 47, 48, 51, 65536, 300003] {
        data := RandomBinary(size)
        length := 0
        DllCall("crypt32\CryptBinaryToStringA", "Ptr", data.Ptr, "UInt", size, "UInt", CRYPT_STRING_BASE64, "Ptr", 0, "UInt*", &length)
        text := Buffer(length)
        DllCall("crypt32\CryptBinaryToStringA", "Ptr", data.Ptr, "UInt", size, "UInt", CRYPT_STRING_BASE64, "Ptr", text.Ptr, "UInt*", &length)
        windows := StrGet(text, length, "CP0")
        Suite.Equal("Base64EncodeLines(" size " bytes, 64, CRLF) against CryptBinaryToStringA", Tessora.Base64EncodeLines(data, 64), windows)
        ; And MIME's lines of 76, which crypt32 does not write, back to the bytes.
        Suite.Check("Base64DecodeLines of " size " bytes in lines of 76", SameBytes(Tessora.Base64DecodeLines(
            Tessora.Base64EncodeLines(data)), data), "the decoded bytes differ")
        Suite.Check("Base64DecodeLines of CryptBinaryToStringA's " size " bytes", SameBytes(Tessora.Base64DecodeLines(windows), data),
            "the decoded bytes differ")
    }
}

TestLineFixtures() {
    ; A PEM file, lines of 64 and LF, and the bytes it holds.
    pem := FixtureText("certificate.pem")
    der := FixtureBytes("certificate.der")
    RegExMatch(pem, "s)-----BEGIN CERTIFICATE-----\n(.*)-----END CERTIFICATE-----\n", &body)
    Suite.Check("the PEM fixture has a body", IsObject(body) && body[1] != "")
    Suite.Equal("Base64DecodeLines of the PEM body", BufferHex(Tessora.Base64DecodeLines(body[1])), BufferHex(der))
    Suite.Equal("Base64EncodeLines(certificate.der, 64, LF)", Tessora.Base64EncodeLines(der, 64, "`n"), body[1])
    ; A MIME body: 76 and CRLF, the defaults.
    mime := FixtureText("mime_body.txt")
    bytes := FixtureBytes("mime_body.bin")
    Suite.Equal("Base64EncodeLines(mime_body.bin)", Tessora.Base64EncodeLines(bytes), mime)
    Suite.Equal("Base64DecodeLines of the MIME body", BufferHex(Tessora.Base64DecodeLines(mime)), BufferHex(bytes))
    Suite.Check("Base64DecodeBuffer of the MIME body reads its line breaks as symbols",
        BufferHex(Tessora.Base64DecodeBuffer(mime)) != BufferHex(bytes))

    ; A JSON Web Token: three base64url parts without padding.
    parts := StrSplit(FixtureText("token.jwt"), ".")
    header := '{"alg":"HS256","typ":"JWT"}'
    Suite.Equal("Base64UrlDecode of the token's header", Tessora.Base64UrlDecode(parts[1], "UTF-8"), header)
    Suite.Equal("Base64UrlEncode of the token's header", Tessora.Base64UrlEncode(header, , "UTF-8"), parts[1])
    for index, name in Map(2, "token_payload.json", 3, "token_signature.bin") {
        bytes := FixtureBytes(name)
        Suite.Equal("Base64UrlDecodeBuffer of the token's part " index, BufferHex(Tessora.Base64UrlDecodeBuffer(parts[index])),
            BufferHex(bytes))
        Suite.Equal("Base64UrlEncode of " name, Tessora.Base64UrlEncode(bytes), parts[index])
    }
}

TestBase64Url() {
    ; data, pad, expected; then text, the bytes as hex: padding optional.
    for row in [["f", false, "Zg"], ["f", true, "Zg=="], ["fo", false, "Zm8"], ["fo", true, "Zm8="], ["foo", false, "Zm9v"],
            ["", true, ""], [BufferOf([0xFB, 0xFF]), false, "-_8"], [BufferOf([0xFB, 0xFF, 0xBF]), true, "-_-_"]]
        Suite.Returns("Base64UrlEncode(" Show(row[1]) ", " row[2] ")", Tessora.Base64UrlEncode.Bind(Tessora, row[1], row[2]), row[3])
    for row in [["Zg", "66"], ["Zg==", "66"], ["Zm8", "666F"], ["-_8", "FBFF"], ["-_8=", "FBFF"], ["-_-_", "FBFFBF"], ["", ""]]
        Suite.Equal("Base64UrlDecodeBuffer(" Show(row[1]) ")", BufferHex(Tessora.Base64UrlDecodeBuffer(row[1])), row[2])
    ; At random, zeros included, against a model of the URL alphabet.
    urlModel := {alphabet: "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", bits: 6, period: 4}
    loop 60 {
        values := RandomValues(A_Index)
        expected := RTrim(Model.Encode(urlModel, values), "=")
        text := Tessora.Base64UrlEncode(BufferOf(values))
        if text !== expected
            return Suite.Equal("Base64UrlEncode of " BufferHex(BufferOf(values)), text, expected)
        if BufferHex(Tessora.Base64UrlDecodeBuffer(text)) != BufferHex(BufferOf(values))
            return Suite.Equal("Base64UrlDecodeBuffer(" Show(text) ")", BufferHex(Tessora.Base64UrlDecodeBuffer(text)),
                BufferHex(BufferOf(values)))
    }
    Suite.Passed += 1
}

TestBase32Loose() {
    ; text, the bytes as hex: a TOTP secret as apps show it, in each form.
    secret := "48656C6C6F21DEADBEEF"
    for row in [["JBSWY3DPEHPK3PXP", secret], ["jbsw y3dp ehpk 3pxp", secret], ["JBSW-Y3DP-EHPK-3PXP", secret],
            ["jbsw-y3dp`r`nehpk`t3pxp ", secret], ["mzxw6===", "666F6F"], [" - ", ""], ["", ""]]
        Suite.Equal("Base32DecodeLoose(" Show(row[1]) ")", BufferHex(Tessora.Base32DecodeLoose(row[1])), row[2])
    ; The plain decoder keeps the library's rule: lower case is not the alphabet.
    Suite.Equal("Base32DecodeBuffer of lower case", BufferHex(Tessora.Base32DecodeBuffer("jbswy3dp")),
        BufferHex(BufferOf(Model.Decode(Model.Base32, "jbswy3dp"))))
    ; A character beyond ASCII (U+017F, the long s, which Unicode upper-cases
    ; to "S") and a zero, counted in the text as given.
    Suite.Throws("Base32DecodeLoose of a long s", () => Tessora.Base32DecodeLoose("jbsw y3dſ"), ValueError,
        "Base32DecodeLoose: character 9 ", "U+017F")
    Suite.Throws("Base32DecodeLoose of a zero", () => Tessora.Base32DecodeLoose("jbsw y3dp" Chr(0)), ValueError,
        "Base32DecodeLoose: character 10 ")
}
