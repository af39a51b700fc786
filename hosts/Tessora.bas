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
'                                       it is empty)
'
' The library reads each argument up to its first zero byte. Rather than
' encode or decode less than it was given, a function here raises
' TessoraErrZero when its text holds Chr(0) or its Byte array holds a zero,
' and says where. Decoded results are copied whole, zero bytes included (see
' DecodedLength).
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
Public Const TessoraErrZero As Long = vbObjectError + 515      ' an argument holds Chr(0) or a zero byte
Public Const TessoraErrNoResult As Long = vbObjectError + 516  ' the library returned no pointer

Private Const DLL_NAME As String = "Tessora.dll"
Private Const CP_UTF8 As Long = 65001
Private Const EQUALS_SIGN As Byte = 61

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
    Base32EncodeString = EncodeText(32, text, False, "Base32EncodeString")
End Function

Public Function Base32EncodeUtf8(ByVal text As String) As String
    Base32EncodeUtf8 = EncodeText(32, text, True, "Base32EncodeUtf8")
End Function

Public Function Base32EncodeBytes(data() As Byte) As String
    Dim argument() As Byte
    argument = BytesArgument(data, "Base32EncodeBytes")
    Base32EncodeBytes = Encode(32, argument)
End Function

Public Function Base32DecodeString(ByVal text As String) As String
    Base32DecodeString = StrConv(DecodeText(32, text, "Base32DecodeString"), vbUnicode)
End Function

Public Function Base32DecodeUtf8(ByVal text As String) As String
    Dim bytes() As Byte
    bytes = DecodeText(32, text, "Base32DecodeUtf8")
    Base32DecodeUtf8 = Utf8Text(bytes)
End Function

Public Function Base32DecodeBytes(ByVal text As String) As Byte()
    Base32DecodeBytes = DecodeText(32, text, "Base32DecodeBytes")
End Function

Public Function Base64EncodeString(ByVal text As String) As String
    Base64EncodeString = EncodeText(64, text, False, "Base64EncodeString")
End Function

Public Function Base64EncodeUtf8(ByVal text As String) As String
    Base64EncodeUtf8 = EncodeText(64, text, True, "Base64EncodeUtf8")
End Function

Public Function Base64EncodeBytes(data() As Byte) As String
    Dim argument() As Byte
    argument = BytesArgument(data, "Base64EncodeBytes")
    Base64EncodeBytes = Encode(64, argument)
End Function

Public Function Base64DecodeString(ByVal text As String) As String
    Base64DecodeString = StrConv(DecodeText(64, text, "Base64DecodeString"), vbUnicode)
End Function

Public Function Base64DecodeUtf8(ByVal text As String) As String
    Dim bytes() As Byte
    bytes = DecodeText(64, text, "Base64DecodeUtf8")
    Base64DecodeUtf8 = Utf8Text(bytes)
End Function

Public Function Base64DecodeBytes(ByVal text As String) As Byte()
    Base64DecodeBytes = DecodeText(64, text, "Base64DecodeBytes")
End Function

' --- Arguments ---------------------------------------------------------------
' Each is a Byte array starting at 0: the bytes for the library, then a zero.

Private Function EncodeText(ByVal codec As Long, ByVal text As String, ByVal utf8 As Boolean, ByVal caller As String) As String
    Dim argument() As Byte
    RejectNul text, caller
    If utf8 Then
        argument = Utf8Argument(text)
    Else
        argument = StrConv(text & vbNullChar, vbFromUnicode)
    End If
    EncodeText = Encode(codec, argument)
End Function

' The text of a decoder goes through the ANSI code page; Base32 and Base64
' text is ASCII, which every code page keeps as it is.
Private Function DecodeText(ByVal codec As Long, ByVal text As String, ByVal caller As String) As Byte()
    Dim argument() As Byte
    RejectNul text, caller
    argument = StrConv(text & vbNullChar, vbFromUnicode)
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

Private Function Utf8Argument(ByVal text As String) As Byte()
    Dim size As Long, bytes() As Byte
    If Len(text) > 0 Then size = WideCharToMultiByte(CP_UTF8, 0, StrPtr(text), Len(text), 0, 0, 0, 0)
    ReDim bytes(0 To size)                        ' ReDim zeroes it: the last byte ends the argument
    If size > 0 Then WideCharToMultiByte CP_UTF8, 0, StrPtr(text), Len(text), VarPtr(bytes(0)), size, 0, 0
    Utf8Argument = bytes
End Function

Private Function BytesArgument(data() As Byte, ByVal caller As String) As Byte()
    Dim first As Long, count As Long, i As Long, bytes() As Byte
    count = ElementCount(data, first)
    ReDim bytes(0 To count)
    For i = 0 To count - 1
        If data(first + i) = 0 Then
            Err.Raise TessoraErrZero, "Tessora", caller & ": data(" & (first + i) & ") is a zero byte (the index as in the array); " & _
                "the library reads its argument only up to a zero byte, so these bytes cannot be encoded through it"
        End If
        bytes(i) = data(first + i)
    Next
    BytesArgument = bytes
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

Private Function Encode(ByVal codec As Long, argument() As Byte) As String
    Dim result As LongPtr
    RequireLibrary
    If codec = 32 Then
        result = GetBase32Encode(VarPtr(argument(0)))
    Else
        result = GetBase64Encode(VarPtr(argument(0)))
    End If
    Encode = CopyText(result)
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
