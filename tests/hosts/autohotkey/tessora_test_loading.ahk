; Tessora.Load: the folders it looks in and what it says when none holds
; the DLL. The suite is started from a scratch folder (A_InitialWorkingDir),
; away from the interpreter's folder, the script's and the module's, none of
; which holds a Tessora.dll. AutoHotkey v2 sets the working folder to the
; script's at the start, whatever folder started it.

; Forgets the loaded DLL so that the next call loads again: the module keeps
; it for the whole run, which a user wants and these cases cannot have.
UnloadTessora() {
    if Tessora.Module
        DllCall("kernel32\FreeLibrary", "Ptr", Tessora.Module)
    Tessora.Module := 0
    Tessora.Path := ""
    Tessora.Entries := Map()
}

ModulePath(module) {
    path := Buffer(32768 * 2)
    DllCall("kernel32\GetModuleFileNameW", "Ptr", module, "Ptr", path.Ptr, "UInt", 32768, "UInt")
    return StrGet(path, "UTF-16")
}

TestLoading(dllFolder) {
    SplitPath(A_AhkPath, , &interpreterFolder)
    hostsFolder := FullPath(A_ScriptDir "\..\..\..\hosts")
    scratch := A_InitialWorkingDir
    Suite.Check("started from a folder other than the script's, the module's and the interpreter's",
        scratch != A_ScriptDir && scratch != hostsFolder && scratch != interpreterFolder, "started from " scratch)
    Suite.Equal("the working folder at the start", A_WorkingDir, A_ScriptDir)

    DirCreate(scratch "\lib\x64")
    FileCopy(dllFolder "\Tessora.dll", scratch "\lib\x64\Tessora.dll", true)
    DirCreate(scratch "\flat")
    FileCopy(dllFolder "\Tessora.dll", scratch "\flat\Tessora.dll", true)
    DirCreate(scratch "\empty")

    ; The first call of a codec loads from beside the script, then beside
    ; the module; here neither holds the DLL, and the error names all four.
    UnloadTessora()
    Suite.Throws("a call with no DLL beside the script or the module", () => Tessora.Base64Encode("f"), Error,
        A_ScriptDir "\x64\Tessora.dll: not found", A_ScriptDir "\Tessora.dll: not found",
        hostsFolder "\x64\Tessora.dll: not found", hostsFolder "\Tessora.dll: not found")

    ; A relative folder is taken from the working folder, here still the
    ; script's.
    fromScript := RelativePath(A_ScriptDir, scratch "\lib")
    UnloadTessora()
    try {
        Suite.Equal("Load(" Show(fromScript) ") from the script's folder", ModulePath(Tessora.Load(fromScript)),
            scratch "\lib\x64\Tessora.dll")
    } catch Error as thrown {
        Suite.Fail("Load(" Show(fromScript) ") from the script's folder", thrown.Message)
    }

    ; folder, where Load must find the DLL, from the scratch folder: "." and
    ; ".." resolved.
    SetWorkingDir(scratch)
    here := A_WorkingDir
    cases := [
        ["lib", here "\lib\x64\Tessora.dll"],
        ["lib\", here "\lib\x64\Tessora.dll"],
        [".\flat", here "\flat\Tessora.dll"],
        ["empty\..\flat", here "\flat\Tessora.dll"],
        [here "\lib", here "\lib\x64\Tessora.dll"],
        [dllFolder "\", dllFolder "\Tessora.dll"],
    ]
    for row in cases {
        UnloadTessora()
        try {
            module := Tessora.Load(row[1])
            Suite.Equal("Load(" Show(row[1]) ") loads", ModulePath(module), row[2])
            Suite.Equal("Load(" Show(row[1]) ") then Base64Encode", Tessora.Base64Encode("foo"), "Zm9v")
        } catch Error as thrown {
            Suite.Fail("Load(" Show(row[1]) ")", thrown.Message)
        }
    }

    ; From a working folder set while the script runs, too.
    UnloadTessora()
    SetWorkingDir("lib")
    try {
        Suite.Equal("Load(" Show("..\flat") ") from " A_WorkingDir, ModulePath(Tessora.Load("..\flat")), here "\flat\Tessora.dll")
    } finally {
        SetWorkingDir(here)
    }
    ; One DLL for the whole run: Load again returns it for its own folder, and
    ; for another one throws, naming both.
    loaded := Tessora.Module
    Suite.Equal("Load() again keeps the DLL it has", Tessora.Load(), loaded)
    Suite.Equal("Load of the same folder again keeps the DLL it has", Tessora.Load(here "\flat"), loaded)
    Suite.Throws("Load of another folder after the first", Tessora.Load.Bind(Tessora, dllFolder), Error,
        "already loaded from " here "\flat\Tessora.dll", dllFolder)
    Suite.Equal("Load of another folder keeps the DLL it has", Tessora.Module, loaded)

    ; A DLL that is there but does not load is named, rather than passed
    ; over for the Tessora.dll beside it: one of the other bitness, when
    ; Windows has a folder of them, and a file that is no DLL at all.
    wrong := A_WinDir "\SysWOW64\version.dll"
    for kind, fill in Map("of the other bitness", FileExist(wrong) ? wrong : "", "that is no DLL", "") {
        broken := here "\broken " A_Index
        DirCreate(broken "\x64")
        FileCopy(dllFolder "\Tessora.dll", broken "\Tessora.dll", true)
        if fill != ""
            FileCopy(fill, broken "\x64\Tessora.dll", true)
        else
            FileAppend("not a DLL", broken "\x64\Tessora.dll")
        UnloadTessora()
        Suite.Throws("Load with an x64\Tessora.dll " kind, Tessora.Load.Bind(Tessora, broken), Error,
            broken "\x64\Tessora.dll: error 193, not a 64-bit DLL", "win64.zip")
        Suite.Equal("Load with an x64\Tessora.dll " kind ": nothing loaded", Tessora.Module, 0)
    }

    ; folder, the full paths the error must name.
    cases := [
        ["empty", [here "\empty\x64\Tessora.dll: not found", here "\empty\Tessora.dll: not found"]],
        ["missing\sub", [here "\missing\sub\x64\Tessora.dll: not found", here "\missing\sub\Tessora.dll: not found"]],
        [here "\empty", [here "\empty\x64\Tessora.dll: not found", here "\empty\Tessora.dll: not found"]],
    ]
    for row in cases {
        UnloadTessora()
        Suite.Throws("Load(" Show(row[1]) ") without the DLL", Tessora.Load.Bind(Tessora, row[1]), Error, row[2]*)
    }

    SetWorkingDir(A_ScriptDir)
    UnloadTessora()
    Tessora.Load(dllFolder)
}

; The path of folder `to` relative to folder `from`.
RelativePath(from, to) {
    relative := Buffer(32768 * 2, 0)
    if !DllCall("shlwapi\PathRelativePathToW", "Ptr", relative.Ptr, "Str", from, "UInt", 0x10, "Str", to, "UInt", 0x10)
        throw Error("no relative path from " from " to " to)
    return StrGet(relative, "UTF-16")
}
