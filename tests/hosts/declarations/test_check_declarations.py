#!/usr/bin/env python3
"""Plants faults in copies of the host modules and expects check_declarations
to report each one, and to pass the copies without them.

Usage: test_check_declarations.py HOSTS_DIR

The VBA, AutoHotkey and PowerShell copies come from HOSTS_DIR; the C# and
Python ones are small modules written here, in the forms those modules use,
so that this test does not depend on their wording.
"""
import io
import os
import shutil
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

sys.dont_write_bytecode = True      # nothing of this test lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_declarations  # noqa: E402

HOSTS = None

CSHARP = """\
using System;
using System.Runtime.InteropServices;

// Not a declaration: GetBase64encode in a comment.
public static class Tessora
{
    const string Library = "tessora";

    [DllImport(Library, EntryPoint = "GetBase32Decode")]
    private static extern IntPtr NativeBase32Decode(byte[] text);

    [DllImport("tessora")]
    static extern IntPtr GetBase32Encode(byte[] bytes);

    [DllImport("tessora", EntryPoint = "GetBase64Decode", CallingConvention = CallingConvention.Winapi)]
    private static extern IntPtr NativeBase64Decode(byte[] text);

    [DllImport("tessora", EntryPoint = "GetBase64Encode", ExactSpelling = true)]
    private static extern IntPtr NativeBase64Encode(byte[] bytes);

    [DllImport("kernel32.dll", CharSet = CharSet.Unicode, SetLastError = true)]
    private static extern IntPtr LoadLibraryW(string path);

    static readonly string Note = @"a ""verbatim"" literal; /* not a comment */";
    static readonly char Quote = '"';
}
"""

PYTHON = """\
import ctypes

NAMES = ("GetBase32Decode", "GetBase32Encode", "GetBase64Decode", "GetBase64Encode")


def load(path):
    lib = ctypes.CDLL(path)
    for name in NAMES:
        function = getattr(lib, name)
        function.argtypes = [ctypes.c_char_p]
        function.restype = ctypes.c_void_p   # not c_char_p; GetBase64encode here is a comment
    return lib
"""


class PlantedFaults(unittest.TestCase):
    def setUp(self):
        self.hosts = tempfile.mkdtemp(prefix="tessora-declarations-")
        self.addCleanup(shutil.rmtree, self.hosts)
        for name in ("Tessora.bas", "Tessora.ahk", "Tessora.ps1"):
            shutil.copyfile(os.path.join(HOSTS, name), os.path.join(self.hosts, name))
        for name, text in (("Tessora.cs", CSHARP), ("tessora.py", PYTHON)):
            with open(os.path.join(self.hosts, name), "w", newline="\n") as f:
                f.write(text)

    # --- helpers --------------------------------------------------------------

    def problems(self):
        folder, reports = check_declarations.check(self.hosts)
        return folder.problems + [p for r in reports for p in r.problems]

    def plant(self, name, old, new, count=1):
        path = os.path.join(self.hosts, name)
        with open(path, "rb") as f:
            text = f.read().decode("latin-1")
        self.assertIn(old, text, f"{name} no longer holds the text this fault replaces")
        with open(path, "wb") as f:
            f.write(text.replace(old, new, count).encode("latin-1"))

    def assertReported(self, name, *fragments):
        problems = self.problems()
        for fragment in fragments:
            self.assertTrue(any(p.startswith(f"hosts/{name}") and fragment in p for p in problems),
                            f"no problem in hosts/{name} mentions {fragment!r}; got:\n" + "\n".join(problems))

    # --- the copies as they are -------------------------------------------------

    def test_unchanged_copies_pass(self):
        self.assertEqual(self.problems(), [])

    def test_main_exits_1_and_names_the_fault(self):
        self.plant("Tessora.bas", 'Alias "GetBase64Encode"', 'Alias "GetBase64encode"')
        out = io.StringIO()
        with redirect_stdout(out):
            status = check_declarations.main(["check_declarations.py", self.hosts])
        self.assertEqual(status, 1)
        self.assertIn("FAIL hosts/Tessora.bas:", out.getvalue())
        self.assertIn("GetBase64encode", out.getvalue())

    def test_main_exits_0_when_clean(self):
        with redirect_stdout(io.StringIO()):
            self.assertEqual(check_declarations.main(["check_declarations.py", self.hosts]), 0)

    # --- the folder -----------------------------------------------------------

    def test_missing_module(self):
        os.remove(os.path.join(self.hosts, "tessora.py"))
        self.assertIn("hosts/tessora.py: missing", self.problems())

    def test_unknown_file(self):
        open(os.path.join(self.hosts, "Tessora.vbs"), "w").close()
        self.assertReported("Tessora.vbs", "not one of the modules")

    def test_bytecode_is_ignored(self):
        os.mkdir(os.path.join(self.hosts, "__pycache__"))
        open(os.path.join(self.hosts, "__pycache__", "tessora.cpython-311.pyc"), "w").close()
        self.assertEqual(self.problems(), [])

    # --- VBA ------------------------------------------------------------------

    def test_vba_misspelled_alias(self):
        self.plant("Tessora.bas", 'Alias "GetBase64Encode"', 'Alias "GetBase64encode"')
        self.assertReported("Tessora.bas", "'GetBase64encode'", "under #If VBA7 (PtrSafe, LongPtr) but not GetBase64Encode")

    def test_vba_misspelled_name_without_alias(self):
        self.plant("Tessora.bas", 'Function GetBase32Decode Lib "Tessora.dll" Alias "GetBase32Decode" (ByVal text As Long)',
                   'Function GetBase23Decode Lib "Tessora.dll" (ByVal text As Long)')
        self.assertReported("Tessora.bas", "'GetBase23Decode'", "under #Else (Long) but not GetBase32Decode")

    def test_vba_missing_declare(self):
        self.plant("Tessora.bas",
                   '    Private Declare Function GetBase32Decode Lib "Tessora.dll" Alias "GetBase32Decode" '
                   '(ByVal text As Long) As Long\r\n', "")
        self.assertReported("Tessora.bas", "under #Else (Long) but not GetBase32Decode")

    def test_vba_string_return(self):
        self.plant("Tessora.bas", "(ByVal bytes As LongPtr) As LongPtr", "(ByVal bytes As LongPtr) As String")
        self.assertReported("Tessora.bas", "GetBase32Encode As String")

    def test_vba_string_suffix(self):
        self.plant("Tessora.bas", "Function GetBase64Decode Lib", "Function GetBase64Decode$ Lib")
        self.assertReported("Tessora.bas", "GetBase64Decode As String")

    def test_vba_missing_ptrsafe(self):
        self.plant("Tessora.bas", "Private Declare PtrSafe Function lstrlenA", "Private Declare Function lstrlenA")
        self.assertReported("Tessora.bas", "lstrlenA under #If VBA7 lacks PtrSafe")

    def test_vba_longptr_under_else(self):
        self.plant("Tessora.bas", '"GetBase64Decode" (ByVal text As Long) As Long',
                   '"GetBase64Decode" (ByVal text As LongPtr) As LongPtr')
        self.assertReported("Tessora.bas", "under #Else uses PtrSafe or LongPtr")

    def test_vba_declare_outside_the_branches(self):
        self.plant("Tessora.bas", "Private libraryReady As Boolean",
                   'Private Declare PtrSafe Function GetBase64Encode Lib "Tessora.dll" (ByVal b As LongPtr) As LongPtr\r\n'
                   "Private libraryReady As Boolean")
        self.assertReported("Tessora.bas", "outside the #If VBA7 and #Else branches")

    def test_vba_cdecl(self):
        self.plant("Tessora.bas", "Function GetBase32Encode Lib", "Function GetBase32Encode CDecl Lib")
        self.assertReported("Tessora.bas", "CDecl")

    def test_vba_lf_line_ends(self):
        self.plant("Tessora.bas", "\r\n", "\n", count=-1)
        self.assertReported("Tessora.bas", "CRLF")

    def test_vba_rule_base32(self):
        self.plant("Tessora.bas", "Case 1, 3, 4, 6, 7:", "Case 1, 3, 4, 6:")
        self.assertReported("Tessora.bas", "Base32 decoded-length rule lists remainders [1, 3, 4, 6]")

    def test_vba_rule_base64(self):
        self.plant("Tessora.bas", "Case 1, 2, 3:", "Case 0, 1, 2:")
        self.assertReported("Tessora.bas", "Base64 decoded-length rule lists remainders [0, 1, 2]")

    def test_vba_rule_missing(self):
        self.plant("Tessora.bas", "Select Case k Mod 8", "Select Case (k And 7)")
        self.assertReported("Tessora.bas", "cannot find the Base32 decoded-length rule")

    def planted_rows(self, name, rows):
        """Plants each (old, new, fragment) row in a fresh copy of name and
        expects a problem mentioning fragment."""
        for old, new, fragment in rows:
            with self.subTest(new):
                shutil.copyfile(os.path.join(HOSTS, name), os.path.join(self.hosts, name))
                self.plant(name, old, new)
                self.assertReported(name, fragment)

    def test_vba_windows_declares(self):
        move = "(ByRef destination As Any, ByVal source As LongPtr, ByVal length As LongPtr)"
        self.planted_rows("Tessora.bas", (
            ("Private Declare PtrSafe Sub RtlMoveMemory", "Private Declare Sub RtlMoveMemory",
             "RtlMoveMemory under #If VBA7 lacks PtrSafe"),
            ("Private Declare PtrSafe Function LoadLibraryW", "Private Declare Function LoadLibraryW",
             "LoadLibraryW under #If VBA7 lacks PtrSafe"),
            # Pointers under VBA7 are LongPtr: parameters and results.
            (move, move.replace("source As LongPtr", "source As Long"),
             "source of RtlMoveMemory As Long under #If VBA7; it is a pointer: As LongPtr"),
            ('LoadLibraryW Lib "kernel32" (ByVal path As LongPtr) As LongPtr',
             'LoadLibraryW Lib "kernel32" (ByVal path As LongPtr) As Long',
             "result of LoadLibraryW As Long under #If VBA7; it is a pointer: As LongPtr"),
            ('lstrlenA Lib "kernel32" (ByVal text As LongPtr) As Long', 'lstrlenA Lib "kernel32" (ByVal text As Long) As Long',
             "text of lstrlenA As Long under #If VBA7; it is a pointer"),
            ("ByVal wide As LongPtr, ByVal wideLength As Long, ByVal multi As LongPtr",
             "ByVal wide As LongPtr, ByVal wideLength As Long, ByVal multi As Long",
             "multi of WideCharToMultiByte As Long under #If VBA7"),
            # A SIZE_T is pointer-sized though it counts bytes; an int stays Long.
            (move, move.replace("length As LongPtr", "length As Long"),
             "length of RtlMoveMemory As Long under #If VBA7; it is a SIZE_T: As LongPtr"),
            ('lstrlenA Lib "kernel32" (ByVal text As LongPtr) As Long', 'lstrlenA Lib "kernel32" (ByVal text As LongPtr) As LongPtr',
             "result of lstrlenA As LongPtr under #If VBA7; it is a 32-bit integer: As Long"),
            ("ByVal multi As LongPtr, ByVal multiLength As Long, ByVal wide As LongPtr",
             "ByVal multi As LongPtr, ByVal multiLength As LongPtr, ByVal wide As LongPtr",
             "multiLength of MultiByteToWideChar As LongPtr under #If VBA7; it is a 32-bit integer"),
            # ByRef passes an address where Windows takes the value.
            ("ByVal source As LongPtr, ByVal length As LongPtr)", "ByVal source As LongPtr, length As LongPtr)",
             "passes length of RtlMoveMemory ByRef under #If VBA7"),
            ('(ByVal path As Long) As Long', '(ByVal path As Long, ByVal flags As Long) As Long',
             "declares LoadLibraryW with 2 parameters; Windows defines 1"),
            ('Private Declare Sub RtlMoveMemory Lib "kernel32" (ByRef destination As Any',
             'Private Declare Function RtlMoveMemory Lib "kernel32" (ByRef destination As Any',
             "declares RtlMoveMemory as a Function; it returns nothing"),
            ("Private libraryReady As Boolean",
             'Private Declare Function GetTickCount Lib "kernel32" () As Long\r\nPrivate libraryReady As Boolean',
             "declares GetTickCount from kernel32, whose parameters this check does not know"),
        ))

    def test_vba_file_declares(self):
        write = "(ByVal fileHandle As LongPtr, ByVal buffer As LongPtr, ByVal bytesToWrite As Long, ByRef bytesWritten As Long"
        self.planted_rows("Tessora.bas", (
            # A handle is pointer-sized under VBA7, as a parameter and as a result.
            (write, write.replace("fileHandle As LongPtr", "fileHandle As Long"),
             "fileHandle of WriteFile As Long under #If VBA7; it is a pointer: As LongPtr"),
            ("ByVal templateFile As LongPtr) As LongPtr", "ByVal templateFile As LongPtr) As Long",
             "result of CreateFileW As Long under #If VBA7; it is a pointer"),
            ('CreateFileW Lib "kernel32" (ByVal fileName As Long,', 'CreateFileW Lib "kernel32" (ByVal fileName As LongPtr,',
             "CreateFileW under #Else uses PtrSafe or LongPtr"),
            ("Private Declare PtrSafe Function MoveFileExW", "Private Declare Function MoveFileExW",
             "MoveFileExW under #If VBA7 lacks PtrSafe"),
            ("(ByVal existingName As LongPtr, ByVal newName As LongPtr, ByVal flags As Long)",
             "(ByVal existingName As LongPtr, ByVal newName As LongPtr, ByVal flags As LongPtr)",
             "flags of MoveFileExW As LongPtr under #If VBA7; it is a 32-bit integer"),
            # What Windows writes through a pointer is passed ByRef, in its size.
            (write, write.replace("ByRef bytesWritten", "ByVal bytesWritten"),
             "passes bytesWritten of WriteFile ByVal As Long under #If VBA7; it is the address of a DWORD"),
            ("(ByVal fileHandle As Long, ByRef fileSize As Currency)", "(ByVal fileHandle As Long, ByRef fileSize As Long)",
             "passes fileSize of GetFileSizeEx ByRef As Long under #Else; it is the address of a LARGE_INTEGER"),
            # Paths go to the W functions, as StrPtr of a String.
            ('Function DeleteFileW Lib "kernel32" (ByVal fileName As LongPtr)',
             'Function DeleteFileA Lib "kernel32" (ByVal fileName As LongPtr)',
             "declares DeleteFileA, which takes its path in the ANSI code page"),
            ("        DeleteFileW StrPtr(temporary)\r\n", "        DeleteFileW temporary\r\n",
             "hands DeleteFileW temporary as its path; hand it StrPtr(path)"),
            ("handle = CreateFileW(StrPtr(path), GENERIC_READ", "handle = CreateFileW(VarPtr(path), GENERIC_READ",
             "hands CreateFileW VarPtr(path) as its path"),
            # A handle kept in a Long is cut to 32 bits in 64-bit Office.
            ("    Dim temporary As String, handle As LongPtr,", "    Dim temporary As String, handle As Long,",
             "keeps the handle CreateFileW returns in handle (As Long)"),
            ("    Dim handle As LongPtr, size As Currency,", "    Dim handle, size As Currency,",
             "keeps the handle CreateFileW returns in handle (undeclared)"),
        ))

    def test_vba_file_write_through_a_temporary_file(self):
        move = ("    CloseHandle handle\r\n    If failure = 0 Then\r\n        If MoveFileExW(StrPtr(temporary), StrPtr(path), "
                "MOVEFILE_REPLACE_EXISTING Or MOVEFILE_WRITE_THROUGH) = 0 Then failure = Err.LastDllError\r\n    End If\r\n")
        self.planted_rows("Tessora.bas", (
            ("handle = CreateFileW(StrPtr(temporary), GENERIC_WRITE", "handle = CreateFileW(StrPtr(path), GENERIC_WRITE",
             "WriteWholeFile opens its target path itself"),
            ("GENERIC_WRITE, 0, 0, CREATE_NEW,", "GENERIC_WRITE, 0, 0, 2,",
             "WriteWholeFile opens temporary without CREATE_NEW"),
            ('        temporary = path & ".tessora-" & attempt & ".tmp"',
             '        temporary = Environ$("TEMP") & "\\tessora-" & attempt & ".tmp"',
             "WriteWholeFile does not name temporary after path & ..."),
            ("MOVEFILE_REPLACE_EXISTING Or MOVEFILE_WRITE_THROUGH) = 0", "MOVEFILE_REPLACE_EXISTING) = 0",
             "WriteWholeFile moves without MOVEFILE_WRITE_THROUGH"),
            (move, move.replace("    CloseHandle handle\r\n", "") + "    CloseHandle handle\r\n",
             "WriteWholeFile does not close the temporary file (CloseHandle) before it moves it"),
            ("        If FlushFileBuffers(handle) = 0 Then failure = Err.LastDllError\r\n", "",
             "WriteWholeFile does not flush the temporary file (FlushFileBuffers)"),
            ("        DeleteFileW StrPtr(temporary)\r\n", "",
             "WriteWholeFile does not delete temporary (DeleteFileW) when the write or the move fails"),
        ))

    def test_vba_zero_groups(self):
        self.planted_rows("Tessora.bas", (
            ("groupStart = found - found Mod width", "groupStart = found",
             "Encode does not hold the statement 'groupStart = found - found Mod width'"),
            ("        width = 5\r\n", "        width = 8\r\n", "Encode does not hold the statement 'width = 5'"),
            ("If found < count Then found = found + lstrlenA(VarPtr(argument(found)))",
             "If found < count Then found = lstrlenA(VarPtr(argument(found)))",
             "lstrlenA counts from where it starts"),
            ("        found = groupStart + length\r\n", "        found = found + 1\r\n",
             "the search goes on from the end of the group"),
            ("Mid$(text, (starts(i) \\ width) * symbols + 1, symbols)", "Mid$(text, (starts(i) \\ width) * symbols, symbols)",
             "group g's characters start at g * symbols + 1"),
            ("For i = groupStart To groupStart + length - 1", "For i = groupStart To groupStart + width - 1",
             "every byte of the group, and only of it, is replaced"),
            ("ZERO_STAND_IN As Byte = 1 ", "ZERO_STAND_IN As Byte = 0 ", "ZERO_STAND_IN is not a non-zero Byte constant"),
            ("0123456789+/", "0123456789-_", "BASE64_ALPHABET is not the RFC 4648 alphabet"),
            ("        bitsPerSymbol = 6\r\n", "        bitsPerSymbol = 5\r\n",
             "GroupText does not hold the statement 'bitsPerSymbol = 6'"),
            ('Left$(text & "========", symbols)', 'Left$(text & "====", symbols)', 'a short last group is padded'),
        ))

    def test_vba_decoders_take_ascii_only(self):
        self.planted_rows("Tessora.bas", (
            ("    argument = Utf8Argument(text)\r\n    If UBound(argument) <> Len(text)",
             "    argument = StrConv(text & vbNullChar, vbFromUnicode)\r\n    If UBound(argument) <> Len(text)",
             "DecodeText does not hold the statement 'argument = Utf8Argument(text)'"),
            ("    If UBound(argument) <> Len(text) Then RejectNonAscii text, caller\r\n", "",
             "holds a character that is not ASCII"),
        ))

    def test_vba_wrapped_lines(self):
        self.planted_rows("Tessora.bas", (
            # Each a line length off by one, somewhere in the arithmetic.
            ("lines = (Len(text) + lineLength - 1) \\ lineLength", "lines = (Len(text) + lineLength) \\ lineLength",
             "the count rounds up"),
            ("stride = lineLength + Len(lineEnd)", "stride = lineLength + Len(lineEnd) - 1",
             "each line but the last takes lineLength and its line end"),
            ("Mid$(text, i * lineLength + 1, lineLength)", "Mid$(text, i * lineLength + 1, lineLength - 1)",
             "holds the characters from i * lineLength + 1"),
            ("Mid$(wrapped, i * stride + 1)", "Mid$(wrapped, i * stride)", "line i starts at i * stride + 1"),
            ("Space$(Len(text) + lines * Len(lineEnd))", "Space$(Len(text) + (lines - 1) * Len(lineEnd))",
             "one line end per line"),
            ("    If Len(text) = 0 Then Exit Function\r\n    lines", "    lines", "no data gives no lines"),
            ("Optional ByVal lineLength As Long = 76", "Optional ByVal lineLength As Long = 77",
             "Base64EncodeBytesWrapped defaults to lines of 77 ending in vbCrLf"),
            ("Optional ByVal lineLength As Long = 64", "Optional ByVal lineLength As Long = 60",
             "Base32EncodeBytesWrapped defaults to lines of 60"),
            ("lineLength < symbols Or lineLength Mod symbols <> 0", "lineLength < symbols Or lineLength Mod (symbols - 1) <> 0",
             "a line holds whole groups of symbols"),
            ('RequireWholeGroups lineLength, 4, "Base64', 'RequireWholeGroups lineLength, 3, "Base64',
             "a Base64 group is 4 characters"),
        ))

    def test_vba_white_space_and_alphabets(self):
        self.planted_rows("Tessora.bas", (
            # White space left in: each Replace$ removed in turn.
            ('    text = Replace$(text, vbCr, "")\r\n', "", "wrapped text holds CR"),
            ('    text = Replace$(text, vbLf, "")\r\n', "", "wrapped text holds LF"),
            ('    text = Replace$(text, vbTab, "")\r\n', "", "indented text holds tabs"),
            ('    text = Replace$(text, " ", "")\r\n', "", "grouped text holds spaces"),
            ("    If ignoreWhiteSpace Then text = WithoutWhiteSpace(text)\r\n", "",
             "Base32DecodeBytes does not hold the statement 'If ignoreWhiteSpace"),
            ('    text = Replace$(text, "-", "")\r\n', "", "grouped with hyphens"),
            ("text = UCase$(WithoutWhiteSpace(text))", "text = WithoutWhiteSpace(text)", "lower case"),
            ('Replace$(Replace$(text, "+", "-"), "/", "_")', 'Replace$(text, "+", "-")', 'base64url writes'),
            ('If Not pad Then text = Replace$(text, "=", "")', 'If pad Then text = Replace$(text, "=", "")',
             "leaves the padding out unless asked"),
            ('Replace$(Replace$(text, "-", "+"), "_", "/")', 'Replace$(Replace$(text, "-", "+"), "_", "+")',
             'the library reads "+" and "/"'),
        ))

    def test_vba_decoded_count(self):
        self.planted_rows("Tessora.bas", (
            ("DecodedLength(argument, UBound(argument), period)", "DecodedLength(argument, UBound(argument) + 1, period)",
             "hands DecodedLength UBound(argument) + 1 symbols"),
            ("DecodedLength(argument, UBound(argument), period)", "DecodedLength(argument, UBound(argument) - 1, period)",
             "hands DecodedLength UBound(argument) - 1 symbols"),
            ("DecodedLength(argument, UBound(argument), period)", "DecodedLength(argument, Len(text), period)",
             "hands DecodedLength Len(text) symbols"),
            ("count = count + (symbols - k + period - 1) \\ period", "count = count + (symbols - k + period) \\ period",
             "DecodedLength does not count (symbols - k + period - 1)"),
            ("count = count + (symbols - k + period - 1) \\ period", "count = count + (symbols - k) \\ period",
             "DecodedLength does not count (symbols - k + period - 1)"),
            ("    For k = 0 To symbols - 1\r\n", "    For k = 0 To symbols - 2\r\n",
             'DecodedLength does not look for "=" at indices 0 To symbols - 1'),
            ("result = GetBase64Decode(VarPtr(argument(0)))", "result = GetBase64Decode(VarPtr(text(0)))",
             "not the array handed to GetBase64Decode"),
        ))

    def test_vba_comment_is_not_a_declaration(self):
        self.plant("Tessora.bas", "Option Explicit",
                   "' Private Declare PtrSafe Function GetBase64encode Lib \"Tessora.dll\" () As String\r\nOption Explicit")
        self.assertEqual(self.problems(), [])

    # --- AutoHotkey -------------------------------------------------------------

    def test_ahk_misspelled_name(self):
        self.plant("Tessora.ahk", '"GetBase64Encode"]', '"GetBase64encode"]')
        self.assertReported("Tessora.ahk", "looks up 'GetBase64encode' with GetProcAddress")

    def test_ahk_name_not_looked_up(self):
        self.plant("Tessora.ahk", '["GetBase32Decode", ', "[")
        self.assertReported("Tessora.ahk", "but not GetBase32Decode", "never looks it up")

    def test_ahk_astr_return(self):
        self.plant("Tessora.ahk", 'DllCall(entry, "Ptr", argument.Ptr, "Ptr")', 'DllCall(entry, "Ptr", argument.Ptr, "AStr")')
        self.assertReported("Tessora.ahk", 'as "AStr"')

    def test_ahk_no_return_type(self):
        self.plant("Tessora.ahk", 'DllCall(entry, "Ptr", argument.Ptr, "Ptr")', 'DllCall(entry, "Ptr", argument.Ptr)')
        self.assertReported("Tessora.ahk", "without a return type")

    def test_ahk_utf16_argument(self):
        self.plant("Tessora.ahk", 'DllCall(entry, "Ptr", argument.Ptr, "Ptr")', 'DllCall(entry, "Str", text, "Ptr")')
        self.assertReported("Tessora.ahk", '"Str" (UTF-16)')

    def test_ahk_misspelled_call_by_name(self):
        self.plant("Tessora.ahk", "    static _Encode(name, argument) {",
                   '    static _Direct(text) => DllCall("Tessora\\GetBase46Encode", "AStr", text, "Ptr")\n'
                   "    static _Encode(name, argument) {")
        self.assertReported("Tessora.ahk", "calls 'GetBase46Encode' in Tessora")

    def test_ahk_rule(self):
        self.plant("Tessora.ahk", "case 1, 2, 3:", "case 1, 2:")
        self.assertReported("Tessora.ahk", "Base64 decoded-length rule lists remainders [1, 2]")

    def test_ahk_rule_base32(self):
        self.plant("Tessora.ahk", "case 1, 3, 4, 6, 7:", "case 1, 2, 4, 6, 7:")
        self.assertReported("Tessora.ahk", "Base32 decoded-length rule lists remainders [1, 2, 4, 6, 7]")

    def test_ahk_comment_is_not_a_call(self):
        self.plant("Tessora.ahk", "class Tessora {",
                   '; DllCall("Tessora\\GetBase64encode", "AStr", text, "AStr")\nclass Tessora {')
        self.assertEqual(self.problems(), [])

    # --- C# -------------------------------------------------------------------

    def test_csharp_string_return(self):
        self.plant("Tessora.cs", "private static extern IntPtr NativeBase64Encode",
                   "private static extern string NativeBase64Encode")
        self.assertReported("Tessora.cs", "GetBase64Encode as string")

    def test_csharp_marshal_as_return(self):
        self.plant("Tessora.cs", "    private static extern IntPtr NativeBase64Decode",
                   "    [return: MarshalAs(UnmanagedType.LPStr)]\n    private static extern IntPtr NativeBase64Decode")
        self.assertReported("Tessora.cs", "result of GetBase64Decode")

    def test_csharp_misspelled_entry_point(self):
        self.plant("Tessora.cs", 'EntryPoint = "GetBase64Decode"', 'EntryPoint = "GetBase64decode"')
        self.assertReported("Tessora.cs", "'GetBase64decode'", "but not GetBase64Decode")

    def test_csharp_misspelled_method_name(self):
        self.plant("Tessora.cs", "static extern IntPtr GetBase32Encode(", "static extern IntPtr GetBase32Encoder(")
        self.assertReported("Tessora.cs", "'GetBase32Encoder'", "but not GetBase32Encode")

    def test_csharp_missing(self):
        self.plant("Tessora.cs", '    [DllImport("tessora")]\n    static extern IntPtr GetBase32Encode(byte[] bytes);\n', "")
        self.assertReported("Tessora.cs", "but not GetBase32Encode")

    def test_csharp_cdecl(self):
        self.plant("Tessora.cs", "CallingConvention.Winapi", "CallingConvention.Cdecl")
        self.assertReported("Tessora.cs", "calling convention")

    def test_csharp_library_through_constant(self):
        self.plant("Tessora.cs", 'const string Library = "tessora";', 'const string Library = "tessora";\n'
                   '    [DllImport(Library)] static extern string GetBase64Encode(string s);')
        self.assertReported("Tessora.cs", "GetBase64Encode as string")

    # --- Python -----------------------------------------------------------------

    def test_python_char_p_restype(self):
        self.plant("tessora.py", "function.restype = ctypes.c_void_p", "function.restype = ctypes.c_char_p")
        self.assertReported("tessora.py", "restype to c_char_p")

    def test_python_function_type_returning_char_p(self):
        self.plant("tessora.py", "    return lib\n",
                   "    prototype = ctypes.CFUNCTYPE(ctypes.c_char_p, ctypes.c_char_p)\n    return lib\n")
        self.assertReported("tessora.py", "returning c_char_p")

    def test_python_misspelled_name(self):
        self.plant("tessora.py", '"GetBase64Encode")', '"GetBase64encode")')
        self.assertReported("tessora.py", "looks up 'GetBase64encode'", "but not GetBase64Encode")

    def test_python_missing_name(self):
        self.plant("tessora.py", '"GetBase32Decode", ', "")
        self.assertReported("tessora.py", "but not GetBase32Decode")

    def test_python_misspelled_attribute(self):
        self.plant("tessora.py", "    return lib\n", "    lib.GetBase64Decod.restype = ctypes.c_void_p\n    return lib\n")
        self.assertReported("tessora.py", "looks up 'GetBase64Decod'")

    # --- PowerShell ---------------------------------------------------------------

    def test_powershell_declares_its_own(self):
        self.plant("Tessora.ps1", "function ConvertTo",
                   'Add-Type -Name Native -Namespace T -MemberDefinition @"\n'
                   '[DllImport("tessora")] public static extern IntPtr GetBase64Encode(byte[] b);\n"@\nfunction ConvertTo')
        self.assertReported("Tessora.ps1", "declares native functions of its own")

    def test_powershell_without_the_class(self):
        self.plant("Tessora.ps1", "'Tessora.cs'", "'Other.cs'")
        self.assertReported("Tessora.ps1", "does not load Tessora.cs")

    def test_powershell_misspelled(self):
        self.plant("Tessora.ps1", "[Tessora]::Load($PSScriptRoot)", "[Tessora]::GetBase64encode($PSScriptRoot)")
        self.assertReported("Tessora.ps1", "wrong letter case")

    def test_powershell_comments_are_no_declarations(self):
        self.plant("Tessora.ps1", "#>\n", "GetBase64encode and DllImport in a help comment.\n#>\n")
        self.plant("Tessora.ps1", "function ConvertTo-TessoraBase64 {",
                   "# extern GetBase64encode in a comment\nfunction ConvertTo-TessoraBase64 {")
        self.assertEqual(self.problems(), [])

    # Each row: the text replaced in a fresh copy of the module, what replaces
    # it, and what the problem says. The first functions of each kind in the
    # module are the Base64 ones.
    POWERSHELL_INPUT_FAULTS = (
        # A [string[]] parameter turns a number into its digits.
        ("        $InputObject,\n        [Parameter(ParameterSetName = 'Output')]",
         "        [string[]] $InputObject,\n        [Parameter(ParameterSetName = 'Output')]",
         "types or casts $InputObject as [string[]]"),
        # An array cast to [string] is its elements joined with spaces.
        ("Write-TessoraDecoded $MyInvocation.MyCommand.Name $method $InputObject -AsString:$AsString -Into $into `\n"
         "            -IgnoreWhiteSpace:$skip",
         ", [Tessora]::Base64Decode([string]$InputObject)",
         "ConvertFrom-TessoraBase64 does not call the library on each element"),
        ("    if ($InputObject -is [System.Collections.IList]) { $texts = $InputObject }\n", "",
         "ConvertFrom-TessoraBase32 does not call the library on each element"),
        ("        if ($text -isnot [string]) { throw (New-TessoraInputError $Command 'strings' $text) }\n", "",
         "ConvertFrom-TessoraBase64 converts any element"),
        ("        if ($text -isnot [string]) { throw (New-TessoraInputError $Command 'strings' $text) }\n", "",
         "ConvertFrom-TessoraBase32 does not test each element for [string]"),
        # A string array fails, each string falling to the error.
        ("elseif ($item -is [string] -or $item -is [byte[]])", "elseif ($item -is [byte[]])",
         "ConvertTo-TessoraBase64 does not test each element for [string]"),
        ("Get-TessoraEncoded $Call $item", "Get-TessoraEncoded $Call ([byte[]]$InputObject)",
         "types or casts $InputObject as [byte[]]"),
        ("Get-TessoraEncoded $Call $item", "Get-TessoraEncoded $Call $InputObject",
         "ConvertTo-TessoraBase32 does not call the library on each element"),
        ("        if ($item -is [byte]) { $Call.Bytes.Add($item) }\n        elseif", "        if",
         "ConvertTo-TessoraBase64 does not gather [byte] elements"),
        ("        else { throw (New-TessoraInputError $Call.Command 'strings, bytes and files' $item) }\n", "",
         "ConvertTo-TessoraBase32 converts any element"),
        # ReadAllBytes of an empty file piped in would give nothing.
        ("if ($Call.Bytes.Count -gt 0 -or $Call.Inputs -eq 0)", "if ($Call.Bytes.Count -gt 0)",
         "ConvertTo-TessoraBase64's end block gives nothing when no input came"),
        ("        Get-TessoraEncoded $Call ($Call.Bytes.ToArray())\n", "",
         "ConvertTo-TessoraBase32's end block does not encode the gathered bytes"),
        ("[AllowNull()] [AllowEmptyString()] [AllowEmptyCollection()]", "[AllowEmptyString()]",
         "ConvertTo-TessoraBase64's $InputObject lacks [AllowNull()], [AllowEmptyCollection()]"),
        ("Mandatory = $true, Position = 0, ValueFromPipeline = $true", "Mandatory = $true, Position = 0",
         "ConvertTo-TessoraBase64 does not take $InputObject from the pipeline"),
        ("function ConvertFrom-TessoraBase32 {", "function ConvertFrom-TessoraBase23 {",
         "does not define ConvertFrom-TessoraBase32"),
    )

    def test_powershell_input_faults(self):
        for old, new, fragment in self.POWERSHELL_INPUT_FAULTS:
            with self.subTest(fragment):
                shutil.copyfile(os.path.join(HOSTS, "Tessora.ps1"), os.path.join(self.hosts, "Tessora.ps1"))
                self.plant("Tessora.ps1", old, new)
                self.assertReported("Tessora.ps1", fragment)

    # Nested arrays, files and -OutFile, in the same form.
    POWERSHELL_FILE_FAULTS = (
        # A nested array given by name would fall to the error.
        ("        elseif ($item -is [System.Collections.IList]) { Add-TessoraEncodingInput $Call $item }\n", "",
         "ConvertTo-TessoraBase64 does not take apart an array inside an array"),
        ("            Write-TessoraDecoded $Command $Method $text -AsString:$AsString -Into $Into"
         " -IgnoreWhiteSpace:$IgnoreWhiteSpace\n", "",
         "ConvertFrom-TessoraBase32 does not take apart an array inside an array"),
        ("        elseif ($item -is [System.IO.FileInfo]) { Get-TessoraEncoded $Call ([IO.File]::ReadAllBytes($item.FullName)) }\n",
         "", "ConvertTo-TessoraBase32 does not read a FileInfo element"),
        ("    [CmdletBinding(DefaultParameterSetName = 'InputObject')]", "    [CmdletBinding()]",
         "ConvertTo-TessoraBase64's default parameter set is not one of $InputObject's own"),
        ("        [Parameter(Mandatory = $true, ParameterSetName = 'LiteralPath')]",
         "        [Parameter(Mandatory = $true, ParameterSetName = 'Path')]",
         "ConvertTo-TessoraBase64's -LiteralPath is not mandatory in a parameter set of its own"),
        ("        [Alias('PSPath', 'LP')]", "        [Alias('LP')]",
         "ConvertTo-TessoraBase64's -LiteralPath lacks the alias PSPath"),
        ("        [string[]] $Path,", "        [string] $Path,", "ConvertTo-TessoraBase64's -Path is not [string[]]"),
        # Wildcards taken literally: -Path *.png would look for a file named so.
        ("$Cmdlet.GetResolvedProviderPathFromPSPath($name, [ref] $provider)",
         "$Cmdlet.SessionState.Path.GetUnresolvedProviderPathFromPSPath($name)",
         "ConvertTo-TessoraBase32: -Path does not expand wildcards"),
        ("        if ($provider.Name -ne 'FileSystem') {\n            throw (New-Object ArgumentException (\"$Command reads",
         "        if ($false) {\n            throw (New-Object ArgumentException (\"$Command reads",
         "ConvertTo-TessoraBase64: does not check that the paths are in the FileSystem provider"),
        ("        [Parameter(Mandatory = $true, ParameterSetName = 'OutFile')]", "        [Parameter()]",
         "ConvertFrom-TessoraBase64's -OutFile is not mandatory in a parameter set without -AsString"),
        ("            $target = Resolve-TessoraOutFile $MyInvocation.MyCommand.Name $PSCmdlet $OutFile\n",
         "            $target = $OutFile\n",
         "ConvertFrom-TessoraBase64 does not resolve -OutFile from PowerShell's current location"),
        # Straight over the target: a failed write leaves half a file.
        ("New-Object IO.FileStream ($temporary, [IO.FileMode]::CreateNew, [IO.FileAccess]::Write)",
         "New-Object IO.FileStream ($temporary, [IO.FileMode]::Create, [IO.FileAccess]::Write)",
         "ConvertFrom-TessoraBase32: does not write -OutFile to a new temporary file (FileMode CreateNew)"),
        ("            $stream.Flush($true)\n", "",
         "ConvertFrom-TessoraBase64: does not flush the temporary file to disk"),
        ("            $Content.WriteTo($stream)\n",
         "            Set-Content -LiteralPath $Target -Value ([Text.Encoding]::UTF8.GetString($Content.ToArray()))\n",
         "ConvertFrom-TessoraBase64 writes -OutFile with Set-Content"),
        ("        if ([IO.File]::Exists($Target)) { [IO.File]::Replace($temporary, $Target, $noBackup) }\n"
         "        else { [IO.File]::Move($temporary, $Target) }\n", "",
         "ConvertFrom-TessoraBase64: does not move the temporary file over the target"),
        ("        try { [IO.File]::Delete($temporary) }", "        try { }",
         "ConvertFrom-TessoraBase32: a failed write does not remove the temporary file"),
        ("[IO.File]::Exists($Target) -and (New-Object IO.FileInfo $Target).IsReadOnly", "$false",
         "ConvertFrom-TessoraBase64: does not refuse a read-only target"),
        ("    $folder = [IO.Path]::GetDirectoryName($Target)\n", "    $folder = [IO.Path]::GetTempPath()\n",
         "ConvertFrom-TessoraBase64: does not put the temporary file beside the target"),
    )

    # The forms of text: each parameter declared, in every set, and passed on.
    POWERSHELL_FORM_FAULTS = (
        ("        [switch] $UrlSafe,\n        [switch] $NoPadding\n", "        [switch] $NoPadding\n",
         "ConvertTo-TessoraBase64 has no -UrlSafe parameter"),
        ("        [switch] $IgnoreWhiteSpace,\n        [switch] $Lenient",
         "        [Parameter(ParameterSetName = 'Output')]\n        [switch] $IgnoreWhiteSpace,\n        [switch] $Lenient",
         "ConvertFrom-TessoraBase32's -IgnoreWhiteSpace is in one parameter set only"),
        (" $LineLength $LineEnd }", " }", "ConvertTo-TessoraBase32 takes -LineLength but never passes it on"),
        ("[Tessora]::$method($Data, $Call.LineLength, $Call.LineEnd)", "[Tessora]::$method($Data)",
         "Get-TessoraEncoded does not call the wrapping overload"),
        ("[Tessora]::Base64UrlEncode($Data, $Call.Pad)", "[Tessora]::Base64Encode($Data)",
         "Get-TessoraEncoded does not call Base64UrlEncode"),
        ("if ($Lenient) { 'Base32DecodeLenient' }", "if ($Lenient) { 'Base32Decode' }",
         "ConvertFrom-TessoraBase32 never calls Base32DecodeLenient"),
        ("$bytes = [Tessora]::$Method($text, $true)", "$bytes = [Tessora]::$Method($text)",
         "Write-TessoraDecoded never calls the decoders' overload that drops white space"),
    )

    def test_powershell_form_faults(self):
        for old, new, fragment in self.POWERSHELL_FORM_FAULTS:
            with self.subTest(fragment):
                shutil.copyfile(os.path.join(HOSTS, "Tessora.ps1"), os.path.join(self.hosts, "Tessora.ps1"))
                self.plant("Tessora.ps1", old, new)
                self.assertReported("Tessora.ps1", fragment)

    def test_powershell_file_faults(self):
        for old, new, fragment in self.POWERSHELL_FILE_FAULTS:
            with self.subTest(fragment):
                shutil.copyfile(os.path.join(HOSTS, "Tessora.ps1"), os.path.join(self.hosts, "Tessora.ps1"))
                self.plant("Tessora.ps1", old, new)
                self.assertReported("Tessora.ps1", fragment)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: test_check_declarations.py HOSTS_DIR")
    HOSTS = sys.argv.pop(1)
    unittest.main(verbosity=2)
