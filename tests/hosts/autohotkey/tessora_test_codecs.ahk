; The codec methods of Tessora: text in each encoding, Buffers, lenient
; input, the decoded length against the model, refused zeros, large inputs.

TestTextEncoding() {
    ; method, text, encoding, expected: known vectors (RFC 4648 and the
    ; bytes each code page gives the text).
    cases := [
        ["Base64Encode", "foo", "CP0", "Zm9v"],
        ["Base64Encode", "", "CP0", ""],
        ["Base64Encode", "f", "UTF-8", "Zg=="],
        ["Base64Encode", "fo", "UTF-8", "Zm8="],
        ["Base64Encode", "é", "UTF-8", "w6k="],
        ["Base64Encode", "é", "CP1252", "6Q=="],
        ["Base64Encode", "é", 1252, "6Q=="],
        ["Base64Encode", "日本", "CP932", "k/qWew=="],
        ["Base64Encode", "ĂĂ", "UTF-16", "AgECAQ=="],
        ["Base64Encode", "ĂĂ", "CP1200", "AgECAQ=="],
        ["Base64Encode", "ĂĂ", 1200, "AgECAQ=="],
        ["Base32Encode", "foo", "CP0", "MZXW6==="],
        ["Base32Encode", "foobar", "CP0", "MZXW6YTBOI======"],
        ["Base32Encode", "", "UTF-8", ""],
        ["Base32Encode", "é", "UTF-8", "YOUQ===="],
        ["Base32Encode", "日本", "CP932", "SP5JM6Y="],
        ["Base32Encode", "ĂĂ", "UTF-16", "AIAQEAI="],
        ["Base32Encode", "ĂĂ", "CP1200", "AIAQEAI="],
        ["Base64Decode", "Zm9v", "CP0", "foo"],
        ["Base64Decode", "", "UTF-16", ""],
        ["Base64Decode", "w6k=", "UTF-8", "é"],
        ["Base64Decode", "6Q==", "CP1252", "é"],
        ["Base64Decode", "k/qWew==", "CP932", "日本"],
        ["Base64Decode", "aABpAA==", "UTF-16", "hi"],
        ["Base64Decode", "aABpAA==", "CP1200", "hi"],
        ["Base64Decode", "aABpAA==", 1200, "hi"],
        ["Base64Decode", "AgECAQ==", "UTF-16", "ĂĂ"],
        ; Zero bytes decoded are characters of the text, not its end.
        ["Base64Decode", "aABpAA==", "UTF-8", "h" Chr(0) "i" Chr(0)],
        ["Base32Decode", "MZXW6===", "CP0", "foo"],
        ["Base32Decode", "", "CP1200", ""],
        ["Base32Decode", "YOUQ====", "UTF-8", "é"],
        ["Base32Decode", "SP5JM6Y=", "CP932", "日本"],
        ["Base32Decode", "NAAGSAA=", "UTF-16", "hi"],
        ["Base32Decode", "NAAGSAA=", "CP1200", "hi"],
    ]
    for row in cases
        Suite.Returns(row[1] "(" Show(row[2]) ", " row[3] ")", Tessora.%row[1]%.Bind(Tessora, row[2], row[3]), row[4])

    ; The ANSI code page is the machine's: the expected text comes from the
    ; bytes StrPut gives it there, through the model.
    for codec in ["Base64", "Base32"] {
        text := "Grüße, naïve café"
        bytes := ByteArray(TextBytes(text, "CP0"))
        Suite.Returns(codec "Encode(" Show(text) ", CP0)", Tessora.%codec "Encode"%.Bind(Tessora, text),
            Model.Encode(Model.%codec%, bytes))
        for encoding in ["CP0", "UTF-8", "UTF-16", "CP1252", 65001] {
            text := encoding = "UTF-16" ? "ĂăĄ" : "Grüße"
            Suite.Returns(codec " round trip in " encoding, RoundTrip.Bind(codec, text, encoding), text)
        }
    }
}

RoundTrip(codec, text, encoding) {
    return Tessora.%codec "Decode"%(Tessora.%codec "Encode"%(text, encoding), encoding)
}

TestRefusedText() {
    ; method, text, encoding, what the ValueError must name: decoders read
    ; ASCII alone, without a binary zero, and name the method called.
    cases := [
        ["Base64Decode", "Zm" Chr(0) "9v", "CP0", "Base64Decode: character 3 "],
        ["Base32Decode", "MZXW6===" Chr(0), "CP0", "Base32Decode: character 9 "],
        ["Base64DecodeBuffer", Chr(0) "Zm9v", "", "Base64DecodeBuffer: character 1 "],
        ["Base32DecodeBuffer", "MZ" Chr(0), "", "Base32DecodeBuffer: character 3 "],
        ["Base64Decode", "Zm9vé", "UTF-8", "Base64Decode: character 5 ", "U+00E9"],
        ["Base64DecodeBuffer", "日Zm9v", "", "Base64DecodeBuffer: character 1 ", "U+65E5"],
        ["Base32Decode", "MZXW6==" Chr(0xA0), "CP0", "Base32Decode: character 8 ", "U+00A0"],
        ["Base32DecodeBuffer", "MZ" Chr(0x80) "XW6===", "", "Base32DecodeBuffer: character 3 ", "U+0080"],
        ; A lone surrogate, which no code page turns into a character.
        ["Base64DecodeBuffer", "Zm9v" Chr(0xD800) "Zg", "", "Base64DecodeBuffer: character 5 ", "U+D800"],
        ; 3 bytes are no whole number of UTF-16 characters.
        ["Base64Decode", "aABp", "UTF-16", "Base64Decode: the 3 decoded bytes"],
        ["Base32Decode", "NAAGS===", "CP1200", "Base32Decode: the 3 decoded bytes"],
    ]
    for row in cases {
        method := row[1], text := row[2], encoding := row[3]
        action := encoding = "" ? () => Tessora.%method%(text) : () => Tessora.%method%(text, encoding)
        needles := row.Clone()
        needles.RemoveAt(1, 3)
        Suite.Throws(method "(" Show(text) ", " encoding ")", action, ValueError, needles*)
        try {
            action()
        } catch ValueError as thrown {
            Suite.Equal(method "(" Show(text) ") names itself as the error's What", thrown.What, "Tessora." method)
        }
    }
}

TestBuffers() {
    every := []
    loop 256
        every.Push(A_Index - 1)
    nonzero := every.Clone()
    nonzero.RemoveAt(1)
    for codec in ["Base64", "Base32"] {
        codecModel := Model.%codec%
        ; All 256 byte values, zeros among them, come back from the text.
        decoded := Tessora.%codec "DecodeBuffer"%(Model.Encode(codecModel, every))
        Suite.Equal(codec "DecodeBuffer of all 256 byte values", BufferHex(decoded), BufferHex(BufferOf(every)))
        Suite.Equal(codec "EncodeBuffer of all 256 byte values", Tessora.%codec "EncodeBuffer"%(BufferOf(every)),
            Model.Encode(codecModel, every))
        Suite.Equal(codec "EncodeBuffer of bytes 1 to 255", Tessora.%codec "EncodeBuffer"%(BufferOf(nonzero)),
            Model.Encode(codecModel, nonzero))
        ; Results of nothing but zeros, and zeros between other bytes.
        for values in [[0], [0, 0, 0], [0x41, 0, 0x42], [0, 0, 0, 0, 0, 0x7A], [0xFF, 0]] {
            decoded := Tessora.%codec "DecodeBuffer"%(Model.Encode(codecModel, values))
            Suite.Equal(codec "DecodeBuffer with zeros " BufferHex(BufferOf(values)), BufferHex(decoded),
                BufferHex(BufferOf(values)))
        }
        Suite.Equal(codec "DecodeBuffer of empty text", Tessora.%codec "DecodeBuffer"%("").Size, 0)
        Suite.Equal(codec "EncodeBuffer of an empty Buffer", Tessora.%codec "EncodeBuffer"%(Buffer(0)), "")
        Suite.Equal(codec "Decode of empty text", Tessora.%codec "Decode"%(""), "")
        Suite.Equal(codec "Encode of empty text", Tessora.%codec "Encode"%(""), "")
    }

    ; data, size, expected: a size counts bytes from the start, and the bytes
    ; after it are not read.
    data := BufferOf([0x66, 0x6F, 0x6F, 0x00, 0x41])
    for row in [[5, "Zm9vAEE=", "MZXW6ACB"], [4, "Zm9vAA==", "MZXW6AA="], [3, "Zm9v", "MZXW6==="], [1, "Zg==", "MY======"],
            [0, "", ""]] {
        Suite.Equal("Base64EncodeBuffer(66 6F 6F 00 41, " row[1] ")", Tessora.Base64EncodeBuffer(data, row[1]), row[2])
        Suite.Equal("Base32EncodeBuffer(66 6F 6F 00 41, " row[1] ")", Tessora.Base32EncodeBuffer(data, row[1]), row[3])
    }
    Suite.Throws("Base64EncodeBuffer with a size beyond the buffer", () => Tessora.Base64EncodeBuffer(data, 6),
        ValueError, "Base64EncodeBuffer: size 6", "5 bytes")
}

TestLenientInput() {
    ; codec, text, the bytes as hex: padding in the middle, characters
    ; outside the alphabet read as value 0 ("A"), "=" in each position of
    ; one group.
    cases := [
        ["Base64", "Zg==Zg==", "6666"],
        ["Base64", "Z*==", "64"],
        ["Base64", "ZA==", "64"],
        ["Base64", "Zg", "66"],
        ["Base64", "=m9v", "026F6F"],
        ["Base64", "Z=9v", "0F6F"],
        ["Base64", "Zm=v", "662F"],
        ["Base64", "Zm9=", "666F"],
        ["Base64", "====", ""],
        ["Base32", "MY======MY======", "6666"],
        ["Base32", "M*======", "60"],
        ["Base32", "=ZXW6YTB", "066F6F6261"],
        ["Base32", "M=XW6YTB", "2F6F6261"],
        ["Base32", "MZ=W6YTB", "66416F6261"],
        ["Base32", "MZX=6YTB", "660F6261"],
        ["Base32", "MZXW=YTB", "666F6261"],
        ["Base32", "MZXW6=TB", "666F6F0261"],
        ["Base32", "MZXW6Y=B", "666F6F01"],
        ["Base32", "MZXW6YT=", "666F6F62"],
        ["Base32", "MZXW6", "666F6F"],
    ]
    for row in cases
        Suite.Returns(row[1] "DecodeBuffer(" Show(row[2]) ")", DecodedHex.Bind(row[1], row[2]), row[3])
    Suite.Equal("Base64Decode of Zg==Zg==", Tessora.Base64Decode("Zg==Zg=="), "ff")

    ; Long runs of "=", which are counted a run at a time: 1 MiB of them,
    ; alone and between groups.
    equals := "="
    loop 20
        equals .= equals
    for row in [["Base64", equals, ""], ["Base64", "Zm9v" equals "Zg", "666F6F66"], ["Base32", equals, ""],
            ["Base32", "MZXW6YTB" equals "MY", "666F6F626166"]]
        Suite.Returns(row[1] "DecodeBuffer of " Show(row[2]), DecodedHex.Bind(row[1], row[2]), row[3])
    ; Runs of every length and start, against the model.
    for codec in ["Base64", "Base32"] {
        CompareWithModel(codec, "Zm9" SubStr(equals, 1, 4099) "MZXW6Y")
        text := ""
        loop 2048
            text .= "A" SubStr(equals, 1, Mod(A_Index, 11))
        CompareWithModel(codec, text)
    }

    ; "=" in every subset of the positions of a group, against the model.
    for codec, group in Map("Base64", "Zm9v", "Base32", "MZXW6YTB") {
        size := StrLen(group)
        loop 1 << size {
            mask := A_Index - 1, text := ""
            loop parse group
                text .= (mask >> (A_Index - 1)) & 1 ? "=" : A_LoopField
            CompareWithModel(codec, text "Zg")
        }
    }
}

DecodedHex(codec, text) {
    return BufferHex(Tessora.%codec "DecodeBuffer"%(text))
}

; The module's Buffer against the model: its size with the length rule,
; its bytes with the model's decoder.
CompareWithModel(codec, text) {
    decoded := Tessora.%codec "DecodeBuffer"%(text)
    Suite.Equal(codec " decoded length of " Show(text), decoded.Size, Model.DecodedLength(Model.%codec%, text))
    Suite.Equal(codec " decoded bytes of " Show(text), BufferHex(decoded), BufferHex(BufferOf(Model.Decode(Model.%codec%, text))))
}

TestDecodedLengthAtRandom() {
    ; Symbols of the alphabet, many "=", and characters outside it:
    ; lowercase letters are outside the Base32 alphabet.
    pools := Map(
        "Base64", "ABCZabyz0189+/====== *-.~`t",
        "Base32", "ABCXYZ234567====== abz*-.01~`t")
    for codec, pool in pools {
        loop 300 {
            text := ""
            loop Random(0, 40)
                text .= SubStr(pool, Random(1, StrLen(pool)), 1)
            CompareWithModel(codec, text)
        }
    }
}

TestLargeInputs() {
    mebibyte := 1 << 20
    data := RandomBytes(mebibyte)
    for codec, symbolsPerGroup in Map("Base64", [3, 4], "Base32", [5, 8]) {
        text := Tessora.%codec "EncodeBuffer"%(data)
        groups := (mebibyte + symbolsPerGroup[1] - 1) // symbolsPerGroup[1]
        Suite.Equal(codec " 1 MiB encoded length", StrLen(text), groups * symbolsPerGroup[2])
        Suite.Check(codec " 1 MiB round trip of random bytes", SameBytes(Tessora.%codec "DecodeBuffer"%(text), data))
        ; The start and the end against the model, which is too slow for all.
        start := Model.Encode(Model.%codec%, ByteArray(data, 15))
        Suite.Equal(codec " 1 MiB encoded start", SubStr(text, 1, StrLen(start)), start)
        tail := Mod(mebibyte, symbolsPerGroup[1]) + symbolsPerGroup[1]
        last := []
        loop tail
            last.Push(NumGet(data, mebibyte - tail + A_Index - 1, "UChar"))
        Suite.Equal(codec " 1 MiB encoded end", SubStr(text, -StrLen(Model.Encode(Model.%codec%, last))),
            Model.Encode(Model.%codec%, last))

        words := "Grüße € ĂĀ "
        loop 17
            words .= words
        for encoding in ["UTF-8", "CP0"] {
            bytes := TextBytes(words, encoding)
            expected := StrGet(bytes, -bytes.Size, encoding)
            Suite.Check(codec " round trip of " StrLen(words) " characters in " encoding,
                RoundTrip(codec, words, encoding) == expected)
        }
    }
}
