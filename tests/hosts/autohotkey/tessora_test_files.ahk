; EncodeFile and DecodeToFile, in a folder of the scratch folder: a binary
; file of more than 1 MiB with zeros, a name that is not ASCII, an old file
; replaced, and writes that must fail and leave the old file as it was.

TestFiles() {
    folder := A_InitialWorkingDir "\files ÄÖü"
    DirCreate(folder)
    data := RandomBinary((1 << 20) + 7)
    source := folder "\Grüße 日本 ü.bin"
    WriteBytes(source, data)
    for codec in ["Base64", "Base32"] {
        text := Tessora.%codec "EncodeFile"%(source)
        Suite.Check(codec "EncodeFile of a file of " data.Size " bytes is " codec "EncodeBuffer of its bytes",
            text == Tessora.%codec "EncodeBuffer"%(data))
        if codec = "Base64"
            Suite.Check("Base64EncodeFile of a file of " data.Size " bytes is Windows' Base64", text == WindowsBase64(data))

        ; Written new, then over an older, longer file.
        target := folder "\Kopie é " codec ".bin"
        for state in ["new", "replacing a longer file"] {
            Suite.Returns(codec "DecodeToFile, " state ": the count of bytes",
                Tessora.%codec "DecodeToFile"%.Bind(Tessora, text, target), data.Size)
            Suite.Check(codec "DecodeToFile, " state ": the bytes", SameBytes(FileRead(target, "RAW"), data))
            WriteBytes(target, RandomBinary(data.Size + 100))
        }
        ; A relative path is taken from the working folder.
        SetWorkingDir(folder)
        try {
            Suite.Returns(codec "DecodeToFile to a relative path", Tessora.%codec "DecodeToFile"%.Bind(Tessora, text, "relative.bin"),
                data.Size)
            Suite.Check(codec "EncodeFile of a relative path", Tessora.%codec "EncodeFile"%("relative.bin") == text)
        } finally {
            SetWorkingDir(A_ScriptDir)
        }

        ; An empty file both ways.
        empty := folder "\empty.bin"
        Suite.Returns(codec "DecodeToFile of empty text", Tessora.%codec "DecodeToFile"%.Bind(Tessora, "", empty), 0)
        Suite.Equal(codec "DecodeToFile of empty text: the file", FileGetSize(empty), 0)
        Suite.Returns(codec "EncodeFile of an empty file", Tessora.%codec "EncodeFile"%.Bind(Tessora, empty), "")
    }

    ; Failed writes: an OSError naming the path, the old file as it was, and
    ; no temporary file left beside it.
    old := BufferOf([0x6F, 0x6C, 0x64, 0x00, 0x21])
    readOnly := folder "\read-only ü.bin"
    WriteBytes(readOnly, old)
    FileSetAttrib("+R", readOnly)
    ; Held open without sharing, the file cannot be replaced: the move fails
    ; after the temporary file is written.
    held := folder "\held open.bin"
    WriteBytes(held, old)
    holder := FileOpen(held, "r -rwd")
    missing := folder "\no such folder\out.bin"
    cases := [
        ["a read-only target", readOnly, "QUJD", OSError, [readOnly, "(5)"]],
        ["a target held open", held, "QUJD", OSError, [held]],
        ["a missing folder", missing, "QUJD", OSError, [missing]],
        ["a folder as the target", folder, "QUJD", OSError, [folder]],
        ["text that is not ASCII", readOnly, "QUJDé", ValueError, ["Base64DecodeToFile: character 5 "]],
    ]
    for row in cases {
        name := "Base64DecodeToFile onto " row[1]
        Suite.Throws(name, Tessora.Base64DecodeToFile.Bind(Tessora, row[3], row[2]), row[4], row[5]*)
        Suite.Check(name ": the read-only file is as it was", SameBytes(FileRead(readOnly, "RAW"), old))
        Suite.Check(name ": the file held open is as it was", SameBytes(HeldBytes(holder), old))
        Suite.Check(name ": the folder stays missing", !DirExist(folder "\no such folder"))
        Suite.Equal(name ": temporary files left", TemporaryFiles(folder), "")
    }
    holder.Close()
    Suite.Throws("Base32DecodeToFile onto a read-only target", Tessora.Base32DecodeToFile.Bind(Tessora, "IFBEG===", readOnly),
        OSError, "Base32DecodeToFile: cannot write " readOnly)
    Suite.Check("Base32DecodeToFile onto a read-only target: the file is as it was", SameBytes(FileRead(readOnly, "RAW"), old))
    FileSetAttrib("-R", readOnly)

    for codec in ["Base64", "Base32"] {
        Suite.Throws(codec "EncodeFile of a missing file", Tessora.%codec "EncodeFile"%.Bind(Tessora, folder "\missing.bin"),
            OSError, codec "EncodeFile: cannot read " folder "\missing.bin")
    }
}

WriteBytes(path, data) {
    opened := FileOpen(path, "w")
    opened.RawWrite(data, data.Size)
    opened.Close()
}

; The bytes of a file through a File object that holds it open.
HeldBytes(opened) {
    opened.Pos := 0
    data := Buffer(opened.Length)
    opened.RawRead(data, data.Size)
    return data
}

; The temporary files of DecodeToFile in folder, by name.
TemporaryFiles(folder) {
    names := ""
    loop files folder "\tsr*.tmp"
        names .= A_LoopFileName " "
    return names
}
