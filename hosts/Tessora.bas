Attribute VB_Name = "Tessora"
' Tessora: Base32 and Base64 (RFC 4648) for VBA and VB6, through Tessora.dll.
'
' For Office 2010 and later, 32-bit and 64-bit (VBA7), and for VB6 and Office
' 2007 and earlier (VBA6, 32-bit only). Import this file into the project
' (File > Import File...), load the DLL once, then call the functions below:
'
'     TessoraLoad ThisWorkbook.Path             ' Word: ThisDocument.Path, Access: CurrentProject.Path, VB6: App.Path
'     Debug.Print Base64EncodeString("foo")     ' Zm9v
'     Debug.Print Base64DecodeString("Zm9v")    ' foo
'     Base64DecodeToFile Base64EncodeFile("C:\Data\logo.png"), "C:\Data\logo copy.png"
'
' In a workbook that OneDrive or SharePoint syncs, ThisWorkbook.Path is a
' web address, which TessoraLoad refuses: pass the local folder instead.
'
' TessoraLoad takes x64\Tessora.dll below the folder in 64-bit Office and
' x86\Tessora.dll in 32-bit Office and VB6, else Tessora.dll in the folder
' itself, where the release zip of the matching bitness puts it
' (Tessora-<version>-win64.zip for 64-bit Office, -win32.zip for 32-bit).
'
' For each codec, Base32... and Base64...:
'   ...EncodeString / ...DecodeString   text in this machine's ANSI code page
'   ...EncodeUtf8   / ...DecodeUtf8     text as UTF-8
'   ...EncodeBytes  / ...DecodeBytes    Byte arrays, byte for byte; DecodeBytes
'                                       returns a 0-based array (UBound -1 when
'                                       it is empty); b = text gives the UTF-16
'                                       bytes of a String
'   ...EncodeFile   / ...DecodeToFile   the bytes of a file, by path
'
' Text as it is met outside this module:
'   Base64EncodeBytesWrapped / Base32EncodeBytesWrapped   text in lines: MIME
'       is the default (76 characters, vbCrLf), PEM is 64 and vbLf. A line
'       end follows every line, the last one included, and no data gives "".
'   ...DecodeBytes(text, True) / ...DecodeToFile text, path, True   skip the
'       line ends, tabs and spaces of wrapped text first
'   Base64UrlEncodeBytes / Base64UrlDecodeBytes   base64url ("-" and "_", as
'       in JSON Web Tokens), unpadded unless asked; "=" optional in decoding
'   Base32DecodeBytesRelaxed   Base32 as people type it (TOTP secrets): lower
'       case taken as upper, spaces, hyphens and line ends dropped
'
' The plain decoders keep the library's rule: a character outside the
' alphabet counts as the value 0. A line end in wrapped text is such a
' character, so Base64DecodeBytes(wrapped) gives wrong bytes without a word:
' pass True to skip white space.
'
' The encoders take any bytes, zero bytes included (see Encode), and the
' decoders give back every decoded byte, zeros included (see DecodedLength).
' Decoder text is ASCII: a decoder raises TessoraErrZero for a Chr(0), where
' the library would stop reading, and TessoraErrNotAscii for any other
' character above Chr(127), and says where.
'
' The file functions take any path a String can hold, names outside the ANSI
' code page included, which VBA's Open cannot open. A ...DecodeToFile writes
' a temporary file beside path and moves it over path only once it is
' complete, so a failure leaves the file that was there as it was, and
' raises TessoraErrFile naming path.
'
' Out of memory: when Tessora.dll cannot allocate a result it raises the
' Windows exception STATUS_NO_MEMORY, which VBA cannot catch: Office (or the
' VB6 program) ends at once, and unsaved work is lost. A result needs about
' 4/3 (Base64) or 8/5 (Base32) of its input in the DLL and twice that again
' as a String here, so keep inputs, files above all, well inside the memory
' the process has left: 32-bit Office has 2 to 4 GB in all.
'
' The library hands back pointers into two buffers of its own, one shared by
' the encoders and one by the decoders, each overwritten by the next call of
' its pair. Every function here copies the result before it returns. Office
' runs all the macros of a process on one thread, so in VBA each call
' finishes, copy included, before the next one can start, and no lock is
' needed. The buffers belong to the process, though, not to this project:
' other add-ins that use Tessora.dll in the same Office share them, which
' stays safe as long as they too call it only from Office's main thread.
'
' VB6 can run this module on several threads at once: in an ActiveX DLL of
' apartment-threaded classes used by a multithreaded client, or in an ActiveX
' EXE that gives each object a thread. Each apartment then has its own copy
' of the variables here, but the DLL and its two buffers are one for the whole
' process, so two threads inside these functions at the same time can copy
' each other's result. Such a component must make every call of them from one
' thread, or hold one process-wide lock around each call (each call here is
' one library call and its copy): a named mutex, CreateMutexW with a name of
' its own and WaitForSingleObject/ReleaseMutex around the call, not a
' critical section or a flag in a module variable, which every apartment
' would have a copy of. A standard EXE, or components marked single-threaded,
' need nothing.
Option Explicit

' Errors raised here; Err.Source is "Tessora".
Public Const TessoraErrLoad As Long = vbObjectError + 513      ' TessoraLoad found no Tessora.dll it could load
Public Const TessoraErrNotLoaded As Long = vbObjectError + 514 ' a function was called before TessoraLoad
Public Const TessoraErrZero As Long = vbObjectError + 515      ' a decoder's text holds Chr(0)
Public Const TessoraErrNoResult As Long = vbObjectError + 516  ' the library returned no pointer
Public Const TessoraErrFile As Long = vbObjectError + 517      ' a file could not be read or written
Public Const TessoraErrNotAscii As Long = vbObjectError + 518  ' a decoder's text holds a character above Chr(127)
Public Const TessoraErrLineLength As Long = vbObjectError + 519 ' a line length that is not a whole number of groups

Private Const DLL_NAME As String = "Tessora.dll"
Private Const CP_UTF8 As Long = 65001
Private Const EQUALS_SIGN As Byte = 61
Private Const BASE32_ALPHABET As String = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"
Private Const BASE64_ALPHABET As String = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
Private Const ZERO_STAND_IN As Byte = 1        ' any byte but zero: the library's characters for it are replaced

' CreateFileW, MoveFileExW and the Windows errors the file functions name.
Private Const GENERIC_READ As Long = &H80000000
Private Const GENERIC_WRITE As Long = &H40000000
Private Const FILE_SHARE_READ As Long = 1
Private Const FILE_SHARE_WRITE As Long = 2
Private Const CREATE_NEW As Long = 1
Private Const OPEN_EXISTING As Long = 3
Private Const FILE_ATTRIBUTE_NORMAL As Long = &H80
Private Const INVALID_HANDLE_VALUE As Long = -1
Private Const MOVEFILE_REPLACE_EXISTING As Long = 1
Private Const MOVEFILE_WRITE_THROUGH As Long = 8
Private Const ERROR_FILE_EXISTS As Long = 80
Private Const ERROR_WRITE_FAULT As Long = 29
Private Const ERROR_HANDLE_EOF As Long = 38
Private Const ERROR_FILE_TOO_LARGE As Long = 223
Private Const TEMPORARY_NAMES As Long = 100     ' path.tessora-1.tmp to path.tessora-100.tmp

' Each library function takes the address of a zero-terminated Byte array, so
' the bytes it sees are exactly the ones built here (a ByVal String argument
' would go through the ANSI code page behind our back), and returns the
' address of its own buffer: never As String, which would make VBA take that
' buffer for a string of its own.
#If VBA7 Then
    ' Office 2010 and later: PtrSafe and LongPtr, in 32-bit and 64-bit alike.
    Private Declare PtrSafe Function GetBase32Decode Lib "Tessora.dll" Alias "GetBase32Decode" (ByVal text As LongPtr) As LongPtr
    Private Declare PtrSafe Function GetBase32Encode Lib "Tessora.dll" Alias "GetBase32Encode" (ByVal bytes As LongPtr) As LongPtr
    Private Declare PtrSafe Function GetBase64Decode Lib "Tessora.dll" Alias "GetBase64Decode" (ByVal text As LongPtr) As LongPtr
    Private Declare PtrSafe Function GetBase64Encode Lib "Tessora.dll" Alias "GetBase64Encode" (ByVal bytes As LongPtr) As LongPtr

    Private Declare PtrSafe Function LoadLibraryW Lib "kernel32" (ByVal path As LongPtr) As LongPtr
    Private Declare PtrSafe Function GetModuleHandleW Lib "kernel32" (ByVal moduleName As LongPtr) As LongPtr
    Private Declare PtrSafe Function GetFullPathNameW Lib "kernel32" (ByVal fileName As LongPtr, ByVal bufferLength As Long, ByVal buffer As LongPtr, ByVal filePart As LongPtr) As Long
    Private Declare PtrSafe Function lstrlenA Lib "kernel32" (ByVal text As LongPtr) As Long
    Private Declare PtrSafe Sub RtlMoveMemory Lib "kernel32" (ByRef destination As Any, ByVal source As LongPtr, ByVal length As LongPtr)
    Private Declare PtrSafe Function WideCharToMultiByte Lib "kernel32" (ByVal codePage As Long, ByVal flags As Long, ByVal wide As LongPtr, ByVal wideLength As Long, ByVal multi As LongPtr, ByVal multiSize As Long, ByVal defaultChar As LongPtr, ByVal usedDefault As LongPtr) As Long
    Private Declare PtrSafe Function MultiByteToWideChar Lib "kernel32" (ByVal codePage As Long, ByVal flags As Long, ByVal multi As LongPtr, ByVal multiLength As Long, ByVal wide As LongPtr, ByVal wideSize As Long) As Long

    ' Files by their UTF-16 path (StrPtr), with handles and buffers as LongPtr.
    Private Declare PtrSafe Function CreateFileW Lib "kernel32" (ByVal fileName As LongPtr, ByVal desiredAccess As Long, ByVal shareMode As Long, ByVal securityAttributes As LongPtr, ByVal creationDisposition As Long, ByVal flagsAndAttributes As Long, ByVal templateFile As LongPtr) As LongPtr
    Private Declare PtrSafe Function GetFileSizeEx Lib "kernel32" (ByVal fileHandle As LongPtr, ByRef fileSize As Currency) As Long
    Private Declare PtrSafe Function ReadFile Lib "kernel32" (ByVal fileHandle As LongPtr, ByVal buffer As LongPtr, ByVal bytesToRead As Long, ByRef bytesRead As Long, ByVal overlapped As LongPtr) As Long
    Private Declare PtrSafe Function WriteFile Lib "kernel32" (ByVal fileHandle As LongPtr, ByVal buffer As LongPtr, ByVal bytesToWrite As Long, ByRef bytesWritten As Long, ByVal overlapped As LongPtr) As Long
    Private Declare PtrSafe Function FlushFileBuffers Lib "kernel32" (ByVal fileHandle As LongPtr) As Long
    Private Declare PtrSafe Function CloseHandle Lib "kernel32" (ByVal fileHandle As LongPtr) As Long
    Private Declare PtrSafe Function MoveFileExW Lib "kernel32" (ByVal existingName As LongPtr, ByVal newName As LongPtr, ByVal flags As Long) As Long
    Private Declare PtrSafe Function DeleteFileW Lib "kernel32" (ByVal fileName As LongPtr) As Long
#Else
    ' VB6 and VBA6: 32-bit only, where every pointer is a Long. They have no
    ' LongPtr; this Enum (an Enum is a Long) lends the rest of the module the
    ' name, so the procedures below read the same in both.
    Private Enum LongPtr
        [_LongPtr] = 0
    End Enum

    Private Declare Function GetBase32Decode Lib "Tessora.dll" Alias "GetBase32Decode" (ByVal text As Long) As Long
    Private Declare Function GetBase32Encode Lib "Tessora.dll" Alias "GetBase32Encode" (ByVal bytes As Long) As Long
    Private Declare Function GetBase64Decode Lib "Tessora.dll" Alias "GetBase64Decode" (ByVal text As Long) As Long
    Private Declare Function GetBase64Encode Lib "Tessora.dll" Alias "GetBase64Encode" (ByVal bytes As Long) As Long

    Private Declare Function LoadLibraryW Lib "kernel32" (ByVal path As Long) As Long
    Private Declare Function GetModuleHandleW Lib "kernel32" (ByVal moduleName As Long) As Long
    Private Declare Function GetFullPathNameW Lib "kernel32" (ByVal fileName As Long, ByVal bufferLength As Long, ByVal buffer As Long, ByVal filePart As Long) As Long
    Private Declare Function lstrlenA Lib "kernel32" (ByVal text As Long) As Long
    Private Declare Sub RtlMoveMemory Lib "kernel32" (ByRef destination As Any, ByVal source As Long, ByVal length As Long)
    Private Declare Function WideCharToMultiByte Lib "kernel32" (ByVal codePage As Long, ByVal flags As Long, ByVal wide As Long, ByVal wideLength As Long, ByVal multi As Long, ByVal multiSize As Long, ByVal defaultChar As Long, ByVal usedDefault As Long) As Long
    Private Declare Function MultiByteToWideChar Lib "kernel32" (ByVal codePage As Long, ByVal flags As Long, ByVal multi As Long, ByVal multiLength As Long, ByVal wide As Long, ByVal wideSize As Long) As Long

    Private Declare Function CreateFileW Lib "kernel32" (ByVal fileName As Long, ByVal desiredAccess As Long, ByVal shareMode As Long, ByVal securityAttributes As Long, ByVal creationDisposition As Long, ByVal flagsAndAttributes As Long, ByVal templateFile As Long) As Long
    Private Declare Function GetFileSizeEx Lib "kernel32" (ByVal fileHandle As Long, ByRef fileSize As Currency) As Long
    Private Declare Function ReadFile Lib "kernel32" (ByVal fileHandle As Long, ByVal buffer As Long, ByVal bytesToRead As Long, ByRef bytesRead As Long, ByVal overlapped As Long) As Long
    Private Declare Function WriteFile Lib "kernel32" (ByVal fileHandle As Long, ByVal buffer As Long, ByVal bytesToWrite As Long, ByRef bytesWritten As Long, ByVal overlapped As Long) As Long
    Private Declare Function FlushFileBuffers Lib "kernel32" (ByVal fileHandle As Long) As Long
    Private Declare Function CloseHandle Lib "kernel32" (ByVal fileHandle As Long) As Long
    Private Declare Function MoveFileExW Lib "kernel32" (ByVal existingName As Long, ByVal newName As Long, ByVal flags As Long) As Long
    Private Declare Function DeleteFileW Lib "kernel32" (ByVal fileName As Long) As Long
#End If

Private libraryReady As Boolean

' Loads Tessora.dll from folder, so that the Declares above, which name only
' "Tessora.dll", resolve to it: Windows gives a DLL name without a path to the
' module of that name already in the process. Tries <folder>\x64\Tessora.dll
' in 64-bit Office or <folder>\x86\Tessora.dll in 32-bit Office and VB6, then
' <folder>\Tessora.dll.
'
' A relative folder is taken from the current directory (CurDir, which ChDir
' sets), not from the document's folder: for a folder beside the document,
' pass ThisWorkbook.Path & "\lib". It is made a full path before loading,
' because LoadLibraryW searches for a relative path as for a bare name,
' starting in Office's own folder.
'
' Returns True when this call loaded it, False when a Tessora.dll was already
' in the process (from an earlier call, or from another add-in), which the
' Declares then use. Raises TessoraErrLoad, with the full path of each file
' tried and what it gave, when none loads, and at once for a folder that is
' a web address.
Public Function TessoraLoad(ByVal folder As String) As Boolean
    Dim candidates(0 To 1) As String, i As Long, failures As String, full As String

    If GetModuleHandleW(StrPtr(DLL_NAME)) <> 0 Then
        libraryReady = True
        Exit Function
    End If
    If IsWebAddress(folder) Then
        Err.Raise TessoraErrLoad, "Tessora", "TessoraLoad: """ & folder & """ is a web address, not a folder. " & _
            "A document that OneDrive or SharePoint syncs gives its URL as its Path, and Windows loads a DLL " & _
            "only from a folder on this machine. Pass a local folder instead: the one Tessora.dll was unpacked " & _
            "to, or its place in the local OneDrive copy, e.g. Environ(""OneDrive"") & ""\Documents\Tessora"""
    End If
    full = TrimSeparators(FullPath(folder))
    If Len(TrimSeparators(folder)) = 0 Or Len(full) = 0 Then
        Err.Raise TessoraErrLoad, "Tessora", "TessoraLoad: no folder given; pass the folder that holds Tessora.dll or its x64 and x86 folders"
    End If
    If Not (folder Like "[A-Za-z]:[\/]*" Or folder Like "[\/][\/]*") Then   ' neither C:\... nor \\server\...
        failures = vbCrLf & "  (""" & folder & """ is relative: taken from the current directory, " & CurDir$ & ")"
    End If
    folder = full

#If Win64 Then
    candidates(0) = folder & "\x64\" & DLL_NAME
#Else
    candidates(0) = folder & "\x86\" & DLL_NAME
#End If
    candidates(1) = folder & "\" & DLL_NAME
    For i = 0 To 1
        If LoadLibraryW(StrPtr(candidates(i))) <> 0 Then
            libraryReady = True
            TessoraLoad = True
            Exit Function
        End If
        failures = failures & vbCrLf & "  " & candidates(i) & ": " & LoadFailure(Err.LastDllError)
    Next
    Err.Raise TessoraErrLoad, "Tessora", "Cannot load Tessora.dll:" & failures
End Function

' Whether folder is a URL (https://, http://, or any scheme://) rather than a
' path: a scheme starts with a letter and holds letters, digits, "+", "-" and
' "." only, which no drive letter, UNC name or relative path ends in "://".
Private Function IsWebAddress(ByVal folder As String) As Boolean
    Dim separator As Long, scheme As String
    separator = InStr(1, folder, "://")
    If separator < 2 Then Exit Function
    scheme = Left$(folder, separator - 1)
    IsWebAddress = (scheme Like "[A-Za-z]*") And Not (scheme Like "*[!A-Za-z0-9+.-]*")
End Function

' path as a full path, resolved as Windows resolves it for the process: a
' relative one against the current directory. Returns path itself when
' Windows cannot resolve it, which LoadLibraryW then reports.
Private Function FullPath(ByVal path As String) As String
    Dim size As Long, buffer As String
    FullPath = path
    size = GetFullPathNameW(StrPtr(path), 0, 0, 0)            ' the length it needs, the zero included
    If size = 0 Then Exit Function
    buffer = String$(size, vbNullChar)
    size = GetFullPathNameW(StrPtr(path), size, StrPtr(buffer), 0)
    If size > 0 And size < Len(buffer) Then FullPath = Left$(buffer, size)
End Function

' path without the "\" and "/" it ends in, so that "\x64\" can follow it.
Private Function TrimSeparators(ByVal path As String) As String
    Do While Len(path) > 0 And (Right$(path, 1) = "\" Or Right$(path, 1) = "/")
        path = Left$(path, Len(path) - 1)
    Loop
    TrimSeparators = path
End Function

Public Function Base32EncodeString(ByVal text As String) As String
    Base32EncodeString = EncodeText(32, text, False)
End Function

Public Function Base32EncodeUtf8(ByVal text As String) As String
    Base32EncodeUtf8 = EncodeText(32, text, True)
End Function

Public Function Base32EncodeBytes(data() As Byte) As String
    Dim argument() As Byte
    argument = BytesArgument(data)
    Base32EncodeBytes = Encode(32, argument)
End Function

' The Base32 text of the file at path, read whole.
Public Function Base32EncodeFile(ByVal path As String) As String
    Dim argument() As Byte
    argument = FileArgument(path, "Base32EncodeFile")
    Base32EncodeFile = Encode(32, argument)
End Function

Public Function Base32DecodeString(ByVal text As String) As String
    Base32DecodeString = StrConv(DecodeText(32, text, "Base32DecodeString"), vbUnicode)
End Function

Public Function Base32DecodeUtf8(ByVal text As String) As String
    Dim bytes() As Byte
    bytes = DecodeText(32, text, "Base32DecodeUtf8")
    Base32DecodeUtf8 = Utf8Text(bytes)
End Function

' ignoreWhiteSpace: drop CR, LF, tab and space first, as wrapped text holds.
Public Function Base32DecodeBytes(ByVal text As String, Optional ByVal ignoreWhiteSpace As Boolean = False) As Byte()
    If ignoreWhiteSpace Then text = WithoutWhiteSpace(text)
    Base32DecodeBytes = DecodeText(32, text, "Base32DecodeBytes")
End Function

' Writes the bytes text decodes to to the file at path, replacing it whole
' or, on failure, not at all.
Public Sub Base32DecodeToFile(ByVal text As String, ByVal path As String, Optional ByVal ignoreWhiteSpace As Boolean = False)
    Dim bytes() As Byte
    If ignoreWhiteSpace Then text = WithoutWhiteSpace(text)
    bytes = DecodeText(32, text, "Base32DecodeToFile")
    WriteWholeFile path, bytes, "Base32DecodeToFile"
End Sub

Public Function Base64EncodeString(ByVal text As String) As String
    Base64EncodeString = EncodeText(64, text, False)
End Function

Public Function Base64EncodeUtf8(ByVal text As String) As String
    Base64EncodeUtf8 = EncodeText(64, text, True)
End Function

Public Function Base64EncodeBytes(data() As Byte) As String
    Dim argument() As Byte
    argument = BytesArgument(data)
    Base64EncodeBytes = Encode(64, argument)
End Function

' The Base64 text of the file at path, read whole.
Public Function Base64EncodeFile(ByVal path As String) As String
    Dim argument() As Byte
    argument = FileArgument(path, "Base64EncodeFile")
    Base64EncodeFile = Encode(64, argument)
End Function

Public Function Base64DecodeString(ByVal text As String) As String
    Base64DecodeString = StrConv(DecodeText(64, text, "Base64DecodeString"), vbUnicode)
End Function

Public Function Base64DecodeUtf8(ByVal text As String) As String
    Dim bytes() As Byte
    bytes = DecodeText(64, text, "Base64DecodeUtf8")
    Base64DecodeUtf8 = Utf8Text(bytes)
End Function

' ignoreWhiteSpace: drop CR, LF, tab and space first, as wrapped text holds.
Public Function Base64DecodeBytes(ByVal text As String, Optional ByVal ignoreWhiteSpace As Boolean = False) As Byte()
    If ignoreWhiteSpace Then text = WithoutWhiteSpace(text)
    Base64DecodeBytes = DecodeText(64, text, "Base64DecodeBytes")
End Function

' Writes the bytes text decodes to to the file at path, replacing it whole
' or, on failure, not at all.
Public Sub Base64DecodeToFile(ByVal text As String, ByVal path As String, Optional ByVal ignoreWhiteSpace As Boolean = False)
    Dim bytes() As Byte
    If ignoreWhiteSpace Then text = WithoutWhiteSpace(text)
    bytes = DecodeText(64, text, "Base64DecodeToFile")
    WriteWholeFile path, bytes, "Base64DecodeToFile"
End Sub

' The Base32 text of data in lines of lineLength characters (a multiple of
' 8), each followed by lineEnd, the last and shorter one too.
Public Function Base32EncodeBytesWrapped(data() As Byte, Optional ByVal lineLength As Long = 64, Optional ByVal lineEnd As String = vbCrLf) As String
    Dim argument() As Byte
    RequireWholeGroups lineLength, 8, "Base32EncodeBytesWrapped"
    argument = BytesArgument(data)
    Base32EncodeBytesWrapped = WrapLines(Encode(32, argument), lineLength, lineEnd)
End Function

' Base32 as people write it down: folded to upper case, without the spaces,
' hyphens and line ends that group it.
Public Function Base32DecodeBytesRelaxed(ByVal text As String) As Byte()
    text = UCase$(WithoutWhiteSpace(text))
    text = Replace$(text, "-", "")
    Base32DecodeBytesRelaxed = DecodeText(32, text, "Base32DecodeBytesRelaxed")
End Function

' The Base64 text of data in lines of lineLength characters (a multiple of
' 4), each followed by lineEnd, the last and shorter one too: MIME by
' default, Base64EncodeBytesWrapped(data, 64, vbLf) for PEM.
Public Function Base64EncodeBytesWrapped(data() As Byte, Optional ByVal lineLength As Long = 76, Optional ByVal lineEnd As String = vbCrLf) As String
    Dim argument() As Byte
    RequireWholeGroups lineLength, 4, "Base64EncodeBytesWrapped"
    argument = BytesArgument(data)
    Base64EncodeBytesWrapped = WrapLines(Encode(64, argument), lineLength, lineEnd)
End Function

' base64url: "-" and "_" for "+" and "/", without the "=" padding unless pad.
Public Function Base64UrlEncodeBytes(data() As Byte, Optional ByVal pad As Boolean = False) As String
    Dim argument() As Byte, text As String
    argument = BytesArgument(data)
    text = Encode(64, argument)
    text = Replace$(Replace$(text, "+", "-"), "/", "_")
    If Not pad Then text = Replace$(text, "=", "")
    Base64UrlEncodeBytes = text
End Function

' base64url, padded or not: the library decodes a text cut short of its
' padding as it decodes the padded one.
Public Function Base64UrlDecodeBytes(ByVal text As String) As Byte()
    text = Replace$(Replace$(text, "-", "+"), "_", "/")
    Base64UrlDecodeBytes = DecodeText(64, text, "Base64UrlDecodeBytes")
End Function

' --- Text transforms -----------------------------------------------------------
' Whole-string Replace$ and Mid$ statements: VBA does them in its runtime,
' where a loop over the characters here would run a statement per character.

Private Sub RequireWholeGroups(ByVal lineLength As Long, ByVal symbols As Long, ByVal caller As String)
    If lineLength < symbols Or lineLength Mod symbols <> 0 Then
        Err.Raise TessoraErrLineLength, "Tessora", caller & ": a line length of " & lineLength & " is not a whole " & _
            "number of groups; it must be a positive multiple of " & symbols
    End If
End Sub

' text cut into lines of lineLength characters, each followed by lineEnd.
' The result is allocated once and filled a line at a time.
Private Function WrapLines(ByVal text As String, ByVal lineLength As Long, ByVal lineEnd As String) As String
    Dim lines As Long, stride As Long, i As Long, wrapped As String
    If Len(text) = 0 Then Exit Function
    lines = (Len(text) + lineLength - 1) \ lineLength
    stride = lineLength + Len(lineEnd)
    wrapped = Space$(Len(text) + lines * Len(lineEnd))
    For i = 0 To lines - 1
        Mid$(wrapped, i * stride + 1) = Mid$(text, i * lineLength + 1, lineLength) & lineEnd
    Next
    WrapLines = wrapped
End Function

' text without the CR, LF, tab and space characters that wrap and indent it.
Private Function WithoutWhiteSpace(ByVal text As String) As String
    text = Replace$(text, vbCr, "")
    text = Replace$(text, vbLf, "")
    text = Replace$(text, vbTab, "")
    text = Replace$(text, " ", "")
    WithoutWhiteSpace = text
End Function

' --- Arguments ---------------------------------------------------------------
' Each is a Byte array starting at 0: the bytes for the library, then a zero.

Private Function EncodeText(ByVal codec As Long, ByVal text As String, ByVal utf8 As Boolean) As String
    Dim argument() As Byte
    If utf8 Then
        argument = Utf8Argument(text)
    Else
        argument = StrConv(text & vbNullChar, vbFromUnicode)
    End If
    EncodeText = Encode(codec, argument)
End Function

' Base32 and Base64 text is ASCII. Any other character is refused rather
' than passed through the ANSI code page, which would turn the same text into
' different bytes, and so different results, on machines with different
' code pages. The UTF-8 form of a text has one byte for each character
' exactly when every character is ASCII, and is then the ASCII bytes: one
' conversion both tests the text and makes the argument.
Private Function DecodeText(ByVal codec As Long, ByVal text As String, ByVal caller As String) As Byte()
    Dim argument() As Byte
    RejectNul text, caller
    argument = Utf8Argument(text)
    If UBound(argument) <> Len(text) Then RejectNonAscii text, caller
    DecodeText = Decode(codec, argument)
End Function

Private Sub RejectNul(ByVal text As String, ByVal caller As String)
    Dim position As Long
    position = InStr(1, text, vbNullChar, vbBinaryCompare)
    If position > 0 Then
        Err.Raise TessoraErrZero, "Tessora", caller & ": character " & position & " (counting from 1) is Chr(0); " & _
            "the library reads its argument only up to a zero byte, so this text cannot be passed to it whole"
    End If
End Sub

' Raises TessoraErrNotAscii for the first character of text above Chr(127).
' Only called for a text that holds one, so the loop is not the common path.
Private Sub RejectNonAscii(ByVal text As String, ByVal caller As String)
    Dim position As Long, code As Long
    For position = 1 To Len(text)
        code = AscW(Mid$(text, position, 1)) And &HFFFF&
        If code > 127 Then
            Err.Raise TessoraErrNotAscii, "Tessora", caller & ": character " & position & " (counting from 1) is U+" & _
                Right$("000" & Hex$(code), 4) & ", not ASCII; Base32 and Base64 text is ASCII"
        End If
    Next
End Sub

Private Function Utf8Argument(ByVal text As String) As Byte()
    Dim size As Long, bytes() As Byte
    If Len(text) > 0 Then size = WideCharToMultiByte(CP_UTF8, 0, StrPtr(text), Len(text), 0, 0, 0, 0)
    ReDim bytes(0 To size)                        ' ReDim zeroes it: the last byte ends the argument
    If size > 0 Then WideCharToMultiByte CP_UTF8, 0, StrPtr(text), Len(text), VarPtr(bytes(0)), size, 0, 0
    Utf8Argument = bytes
End Function

Private Function BytesArgument(data() As Byte) As Byte()
    Dim first As Long, count As Long, bytes() As Byte
    count = ElementCount(data, first)
    ReDim bytes(0 To count)
    If count > 0 Then RtlMoveMemory bytes(0), VarPtr(data(first)), count
    BytesArgument = bytes
End Function

' The bytes of the file at path, then a zero. Read through CreateFileW,
' which takes any path; VBA's Open takes only names in the ANSI code page.
' Others may have the file open, for writing too (Office keeps the documents
' it has open so), as long as they let it be read.
Private Function FileArgument(ByVal path As String, ByVal caller As String) As Byte()
    Dim handle As LongPtr, size As Currency, count As Long, done As Long, got As Long, failure As Long, bytes() As Byte
    handle = CreateFileW(StrPtr(path), GENERIC_READ, FILE_SHARE_READ Or FILE_SHARE_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0)
    If handle = INVALID_HANDLE_VALUE Then RaiseFileError caller, "read", path, Err.LastDllError
    ' GetFileSizeEx writes a 64-bit count; a Currency holds it as count / 10000.
    If GetFileSizeEx(handle, size) = 0 Then
        failure = Err.LastDllError
    ElseIf size * 10000@ > 2147483646@ Then         ' more than a Byte array can hold, its zero included
        failure = ERROR_FILE_TOO_LARGE
    Else
        count = CLng(size * 10000@)
        ReDim bytes(0 To count)
        Do While done < count
            If ReadFile(handle, VarPtr(bytes(done)), count - done, got, 0) = 0 Then
                failure = Err.LastDllError
                Exit Do
            ElseIf got = 0 Then                         ' the file got shorter since its size was read
                failure = ERROR_HANDLE_EOF
                Exit Do
            End If
            done = done + got
        Loop
    End If
    CloseHandle handle
    If failure <> 0 Then RaiseFileError caller, "read", path, failure
    FileArgument = bytes
End Function

' The number of elements of a Byte array, and its first index. An array that
' was never dimensioned has no bounds at all (LBound raises error 9): it
' counts as empty, like one from StrConv("", vbFromUnicode).
Private Function ElementCount(data() As Byte, ByRef first As Long) As Long
    On Error GoTo NoBounds
    first = LBound(data)
    ElementCount = UBound(data) - first + 1
    Exit Function
NoBounds:
    first = 0
    ElementCount = 0
End Function

' --- Calls ---------------------------------------------------------------------

Private Sub RequireLibrary()
    If libraryReady Then Exit Sub
    If GetModuleHandleW(StrPtr(DLL_NAME)) = 0 Then
        Err.Raise TessoraErrNotLoaded, "Tessora", "Tessora.dll is not loaded: call TessoraLoad with the folder that holds it first"
    End If
    libraryReady = True
End Sub

' The library reads its argument up to the first zero byte, and binary data,
' files and UTF-16 text are full of them. Each group of input bytes (3 in
' Base64, 5 in Base32) has characters of its own in the result (4 in Base64,
' 8 in Base32), whatever the other groups hold. So each group that holds a
' zero is encoded here, from the alphabet, and its bytes in argument (always
' a copy of the caller's data) are made non-zero; the library then encodes
' all of argument in one call, and the groups' characters are put in place
' of the ones it wrote for them. Data without a zero byte goes to the
' library as it is. lstrlenA, which counts up to a zero byte, is the search:
' one call runs from the end of a group to the next zero, so the bytes
' between two such groups cost no loop here.
Private Function Encode(ByVal codec As Long, argument() As Byte) As String
    Dim count As Long, width As Long, symbols As Long, found As Long, groupStart As Long, length As Long
    Dim groups As Long, starts() As Long, texts() As String, i As Long, text As String, result As LongPtr
    RequireLibrary
    If codec = 32 Then
        width = 5
        symbols = 8
    Else
        width = 3
        symbols = 4
    End If
    count = UBound(argument)                            ' the bytes, then the zero that ends them
    ReDim starts(0 To 15)
    ReDim texts(0 To 15)
    found = lstrlenA(VarPtr(argument(0)))
    Do While found < count
        groupStart = found - found Mod width
        length = count - groupStart
        If length > width Then length = width
        If groups > UBound(starts) Then
            ReDim Preserve starts(0 To 2 * groups - 1)
            ReDim Preserve texts(0 To 2 * groups - 1)
        End If
        starts(groups) = groupStart
        texts(groups) = GroupText(codec, argument, groupStart, length)
        groups = groups + 1
        For i = groupStart To groupStart + length - 1
            argument(i) = ZERO_STAND_IN
        Next
        found = groupStart + length
        If found < count Then found = found + lstrlenA(VarPtr(argument(found)))
    Loop
    If codec = 32 Then
        result = GetBase32Encode(VarPtr(argument(0)))
    Else
        result = GetBase64Encode(VarPtr(argument(0)))
    End If
    text = CopyText(result)
    For i = 0 To groups - 1
        Mid$(text, (starts(i) \ width) * symbols + 1, symbols) = texts(i)
    Next
    Encode = text
End Function

' The characters the library writes for the length bytes of argument from
' start: one group, or the last and shorter one, padded with "=". Each
' symbol takes the next bitsPerSymbol bits, the first byte's highest first;
' value holds the bits read but not yet written, bits how many there are.
Private Function GroupText(ByVal codec As Long, argument() As Byte, ByVal start As Long, ByVal length As Long) As String
    Dim alphabet As String, bitsPerSymbol As Long, symbols As Long, value As Long, bits As Long, i As Long, text As String
    If codec = 32 Then
        alphabet = BASE32_ALPHABET
        bitsPerSymbol = 5
        symbols = 8
    Else
        alphabet = BASE64_ALPHABET
        bitsPerSymbol = 6
        symbols = 4
    End If
    For i = start To start + length - 1
        value = value * 256 + argument(i)
        bits = bits + 8
        Do While bits >= bitsPerSymbol
            bits = bits - bitsPerSymbol
            text = text & Mid$(alphabet, value \ 2 ^ bits + 1, 1)
            value = value Mod 2 ^ bits
        Loop
    Next
    If bits > 0 Then text = text & Mid$(alphabet, value * 2 ^ (bitsPerSymbol - bits) + 1, 1)
    GroupText = Left$(text & "========", symbols)
End Function

Private Function Decode(ByVal codec As Long, argument() As Byte) As Byte()
    Dim result As LongPtr, period As Long, count As Long
    RequireLibrary
    If codec = 32 Then period = 8 Else period = 4
    count = DecodedLength(argument, UBound(argument), period)
    If codec = 32 Then
        result = GetBase32Decode(VarPtr(argument(0)))
    Else
        result = GetBase64Decode(VarPtr(argument(0)))
    End If
    Decode = CopyBytes(result, count)
End Function

' --- Results -------------------------------------------------------------------

' An encoder's result is ASCII text ending in a zero byte.
Private Function CopyText(ByVal source As LongPtr) As String
    Dim count As Long, bytes() As Byte
    If source = 0 Then Err.Raise TessoraErrNoResult, "Tessora", "Tessora.dll returned no result"
    count = lstrlenA(source)
    If count = 0 Then Exit Function
    ReDim bytes(0 To count - 1)
    RtlMoveMemory bytes(0), source, count
    CopyText = StrConv(bytes, vbUnicode)
End Function

Private Function CopyBytes(ByVal source As LongPtr, ByVal count As Long) As Byte()
    Dim bytes() As Byte
    If source = 0 Then Err.Raise TessoraErrNoResult, "Tessora", "Tessora.dll returned no result"
    If count = 0 Then
        bytes = ""                                ' an empty array: LBound 0, UBound -1
    Else
        ReDim bytes(0 To count - 1)
        RtlMoveMemory bytes(0), source, count
    End If
    CopyBytes = bytes
End Function

Private Function Utf8Text(bytes() As Byte) As String
    Dim first As Long, count As Long, size As Long, text As String
    count = ElementCount(bytes, first)
    If count = 0 Then Exit Function
    size = MultiByteToWideChar(CP_UTF8, 0, VarPtr(bytes(first)), count, 0, 0)
    text = String$(size, vbNullChar)
    MultiByteToWideChar CP_UTF8, 0, VarPtr(bytes(first)), count, StrPtr(text), size
    Utf8Text = text
End Function

' How many bytes a decoder writes for the symbols argument(0 To symbols - 1):
' one for each symbol that completes a byte, unless that symbol is "=". A
' decoded result may hold zero bytes, so this count, not the first zero in
' the buffer, says how much of it to copy.
Private Function DecodedLength(argument() As Byte, ByVal symbols As Long, ByVal period As Long) As Long
    Dim k As Long, count As Long
    ' Indices 0 to symbols - 1 hold (symbols - k + period - 1) \ period of
    ' those whose remainder, divided by period, is k.
    For k = 0 To period - 1
        If CompletesByte(k, period) Then count = count + (symbols - k + period - 1) \ period
    Next
    For k = 0 To symbols - 1
        If argument(k) = EQUALS_SIGN Then
            If CompletesByte(k, period) Then count = count - 1
        End If
    Next
    DecodedLength = count
End Function

' Whether the symbol at index k (from 0) completes a byte: in Base64 (period
' 4) 4 symbols make 3 bytes, in Base32 (period 8) 8 symbols make 5. Keep the
' two Select Case blocks in this form: tests/hosts/declarations reads their
' Case lists and compares them with the library's.
Private Function CompletesByte(ByVal k As Long, ByVal period As Long) As Boolean
    If period = 4 Then
        Select Case k Mod 4
        Case 1, 2, 3: CompletesByte = True
        End Select
    Else
        Select Case k Mod 8
        Case 1, 3, 4, 6, 7: CompletesByte = True
        End Select
    End If
End Function

' --- Files -----------------------------------------------------------------------

' Writes bytes to a new file beside path, then moves it over path, only once
' every byte is written and flushed to the disk: a failure (a missing
' folder, a read-only file, a full disk) leaves whatever was at path as it
' was, and never a part of the bytes under its name. CREATE_NEW opens no
' file that is already there, another program's or one an earlier call left
' when Office ended in the middle of it: that name is skipped for the next.
Private Sub WriteWholeFile(ByVal path As String, bytes() As Byte, ByVal caller As String)
    Dim temporary As String, handle As LongPtr, attempt As Long, failure As Long
    Dim first As Long, count As Long, done As Long, written As Long
    count = ElementCount(bytes, first)
    For attempt = 1 To TEMPORARY_NAMES
        temporary = path & ".tessora-" & attempt & ".tmp"
        handle = CreateFileW(StrPtr(temporary), GENERIC_WRITE, 0, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, 0)
        If handle <> INVALID_HANDLE_VALUE Then Exit For
        failure = Err.LastDllError
        If failure <> ERROR_FILE_EXISTS Then Exit For
    Next
    If handle = INVALID_HANDLE_VALUE Then RaiseFileError caller, "write", path, failure
    failure = 0
    Do While done < count
        If WriteFile(handle, VarPtr(bytes(first + done)), count - done, written, 0) = 0 Then
            failure = Err.LastDllError
            Exit Do
        ElseIf written = 0 Then
            failure = ERROR_WRITE_FAULT
            Exit Do
        End If
        done = done + written
    Loop
    If failure = 0 Then
        If FlushFileBuffers(handle) = 0 Then failure = Err.LastDllError
    End If
    CloseHandle handle
    If failure = 0 Then
        If MoveFileExW(StrPtr(temporary), StrPtr(path), MOVEFILE_REPLACE_EXISTING Or MOVEFILE_WRITE_THROUGH) = 0 Then failure = Err.LastDllError
    End If
    If failure <> 0 Then
        DeleteFileW StrPtr(temporary)
        RaiseFileError caller, "write", path, failure
    End If
End Sub

Private Sub RaiseFileError(ByVal caller As String, ByVal verb As String, ByVal path As String, ByVal code As Long)
    Dim outcome As String
    If verb = "write" Then outcome = "; the file there, if any, is as it was"
    Err.Raise TessoraErrFile, "Tessora", caller & ": cannot " & verb & " """ & path & """: " & FileFailure(code) & outcome
End Sub

Private Function FileFailure(ByVal code As Long) As String
    Select Case code
    Case 2
        FileFailure = "no such file"
    Case 3
        FileFailure = "no such folder"
    Case 5
        FileFailure = "access denied (a read-only file, a folder, or no permission)"
    Case 32, 33
        FileFailure = "another program has it open and does not share it"
    Case 39, 112
        FileFailure = "the disk is full"
    Case ERROR_FILE_EXISTS
        FileFailure = "the temporary names beside it (.tessora-1.tmp to -" & TEMPORARY_NAMES & ".tmp) are all taken"
    Case 123
        FileFailure = "not a valid file name"
    Case 206
        FileFailure = "the name is too long"
    Case ERROR_FILE_TOO_LARGE
        FileFailure = "larger than a Byte array can hold"
    Case ERROR_HANDLE_EOF
        FileFailure = "it got shorter while it was read"
    Case Else
        FileFailure = "Windows error " & code
    End Select
End Function

Private Function LoadFailure(ByVal code As Long) As String
    Select Case code
    Case 2, 3, 126
        LoadFailure = "not found"
    Case 5
        LoadFailure = "access denied (error 5)"
    Case 193
#If Win64 Then
        LoadFailure = "error 193, not a 64-bit DLL: 64-bit Office needs the Tessora.dll of Tessora-<version>-win64.zip (the x64 folder)"
#Else
        LoadFailure = "error 193, not a 32-bit DLL: 32-bit Office and VB6 need the Tessora.dll of Tessora-<version>-win32.zip (the x86 folder)"
#End If
    Case Else
        LoadFailure = "Windows error " & code
    End Select
End Function
