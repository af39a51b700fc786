; The encoders on bytes that hold zeros, which the library cannot be handed
; as they are: against the model for short inputs, and for 1 MiB against
; Windows' own Base64 encoder and a round trip through the decoders.

TestZeroBytes() {
    for codec, groupBytes in Map("Base64", 3, "Base32", 5) {
        codecModel := Model.%codec%
        encode := Tessora.%codec "EncodeBuffer"%.Bind(Tessora)
        ; Lengths 0 to 64: all zeros, and one zero at each position among
        ; other bytes, so at every place in a group, both ends and the last,
        ; partial group included.
        loop 65 {
            size := A_Index - 1
            values := []
            loop size
                values.Push(0)
            CompareEncoded(codec " of " size " zero bytes", encode, values, codecModel)
            loop size {
                values := []
                loop size
                    values.Push(Mod(A_Index * 37, 255) + 1)
                values[A_Index] := 0
                CompareEncoded(codec " of " size " bytes, a zero at " (A_Index - 1), encode, values, codecModel)
            }
        }
        ; Every pattern of zeros over the first two groups and a byte more,
        ; at each length up to there.
        loop 2 * groupBytes + 1 {
            size := A_Index
            loop 1 << size {
                mask := A_Index - 1, values := []
                loop size
                    values.Push((mask >> (A_Index - 1)) & 1 ? 0 : 0xC0 + A_Index)
                CompareEncoded(codec " of " size " bytes, zeros at mask " Format("{:#x}", mask), encode, values, codecModel)
            }
        }
        ; A size shorter than the buffer: the zero group is the last one.
        Suite.Equal(codec "EncodeBuffer(00 41 00 41, 3)", encode(BufferOf([0, 0x41, 0, 0x41]), 3),
            Model.Encode(codecModel, [0, 0x41, 0]))
    }

    ; Text whose bytes hold zeros in its encoding: every ASCII character in
    ; UTF-16, and U+0000 in the others.
    cases := [
        ["hi", "UTF-16"], ["Hello, world", "UTF-16"], ["ĂhĂ", "CP1200"], ["a", 1200],
        ["ab" Chr(0) "c", "UTF-8"], [Chr(0), "CP0"], [Chr(0) Chr(0) "é" Chr(0), "CP1252"], ["x" Chr(0), "UTF-16"],
    ]
    for row in cases {
        text := row[1], encoding := row[2]
        bytes := ByteArray(TextBytes(text, encoding))
        for codec in ["Base64", "Base32"] {
            name := codec "Encode(" Show(text) ", " encoding ")"
            Suite.Returns(name, Tessora.%codec "Encode"%.Bind(Tessora, text, encoding), Model.Encode(Model.%codec%, bytes))
            Suite.Returns(name " decoded again", RoundTrip.Bind(codec, text, encoding), text)
        }
    }

    ; 1 MiB: random bytes, about one group in 85 holding a zero; UTF-16 text,
    ; where every group does; and nothing but zeros.
    mebibyte := 1 << 20
    noise := RandomBinary(mebibyte)
    Suite.Check("1 MiB of random bytes holds zeros", ZeroCount(noise) > 1000, ZeroCount(noise) " zeros")
    words := ""
    while StrLen(words) < mebibyte // 2
        words .= "Zero bytes in every group of UTF-16 text. "
    words := SubStr(words, 1, mebibyte // 2 - 1)
    inputs := Map("random bytes", noise, "UTF-16 text", TextBytes(words, "UTF-16"), "zero bytes", Buffer(mebibyte, 0))
    for shape, data in inputs {
        text64 := Tessora.Base64EncodeBuffer(data), expected := WindowsBase64(data)
        if text64 == expected
            Suite.Check("Base64EncodeBuffer of 1 MiB of " shape " is Windows' Base64", true)
        else
            Suite.Fail("Base64EncodeBuffer of 1 MiB of " shape " is Windows' Base64",
                "the texts differ from character " FirstDifference(text64, expected) " of " StrLen(expected))
        Suite.Check("Base64 of 1 MiB of " shape " decodes to it", SameBytes(Tessora.Base64DecodeBuffer(text64), data))
        text32 := Tessora.Base32EncodeBuffer(data)
        Suite.Equal("Base32 of 1 MiB of " shape ": the length", StrLen(text32), (data.Size + 4) // 5 * 8)
        Suite.Check("Base32 of 1 MiB of " shape " decodes to it", SameBytes(Tessora.Base32DecodeBuffer(text32), data))
    }
    text := Tessora.Base64Encode(words, "UTF-16")
    Suite.Check("Base64Encode of " StrLen(words) " characters in UTF-16 is Windows' Base64",
        text == WindowsBase64(TextBytes(words, "UTF-16")))
    Suite.Check("Base32 of " StrLen(words) " characters in UTF-16 decodes to them",
        RoundTrip("Base32", words, "UTF-16") == words)
}

; The module's encoding of values (an array of bytes) against the model.
CompareEncoded(name, encode, values, codecModel) {
    try {
        Suite.Equal(name, encode(BufferOf(values)), Model.Encode(codecModel, values))
    } catch Any as thrown {
        Suite.Fail(name, "threw " Type(thrown) ": " thrown.Message)
    }
}

; The position (from 1) of the first character where a and b differ.
FirstDifference(a, b) {
    loop Max(StrLen(a), StrLen(b)) {
        if SubStr(a, A_Index, 1) !== SubStr(b, A_Index, 1)
            return A_Index
    }
    return 0
}
