#!/usr/bin/env python3
"""Plants faults in copies of hosts/Tessora.bas and expects parse_vba to
report each one at the line planted, or, for what the grammar cannot see,
check_declarations to.

Usage: test_parse_vba.py MODULE.bas

The language pass takes the grammar some ten seconds a parse, so each fault
in code that all hosts compile alike is parsed for one host only, and the
parses a case needs run side by side (parse_vba.check_hosts); the
conditional-compilation faults stop before the language pass and are checked
for all three.
"""
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True      # nothing of this test lands in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "declarations"))
import check_declarations  # noqa: E402
import parse_vba  # noqa: E402

MODULE = None
HOST = {host.name: host for host in parse_vba.HOSTS}


def line_of(text, fragment):
    return text[:text.index(fragment)].count("\n") + 1


class Faults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.text = parse_vba.read_module(MODULE)
        # Also the parse that fills the grammar's prediction cache, which the
        # processes of check_hosts then start with: a parse takes a third of
        # the time with it.
        errors = parse_vba.check_host(cls.text, HOST["VBA7, 64-bit"])
        if errors:
            raise AssertionError(f"the module itself does not parse, so no fault can be told apart: {errors[:3]}")

    def plant(self, old, new):
        """The module with old replaced by new once, and the line new starts at."""
        self.assertEqual(self.text.count(old), 1, f"the module no longer holds {old!r} once")
        planted = self.text.replace(old, new, 1)
        return planted, line_of(self.text, old)

    def assertErrorAt(self, errors, line, fragment=""):
        self.assertTrue(any(l == line and fragment in m for l, _, m in errors),
                        f"no error at line {line} mentioning {fragment!r}; got: {errors}")

    # --- the language pass: one parse each ----------------------------------------

    def test_language_faults(self):
        rows = (
            # (what, old text, new text, line of the error counted from old's first line;
            # a joined line is reported where the line it swallowed starts)
            ("missing End Function",
             "    CopyText = StrConv(bytes, vbUnicode)\r\nEnd Function\r\n",
             "    CopyText = StrConv(bytes, vbUnicode)\r\n", 2),
            ("line continuation followed by a blank line",
             '            "the library reads its argument only up to a zero byte, so this text',
             '\r\n            "the library reads its argument only up to a zero byte, so this text', 0),
            ("stray continuation joining two statements",
             "    count = lstrlenA(source)\r\n    If count = 0 Then Exit Function\r\n",
             "    count = lstrlenA(source)\r\n    If count = 0 Then Exit Function _\r\n", 2),
            # The zero-group path: reported at the For it stands in, and at
            # the End Function of the Do While left open.
            ("Mid$ statement without its =",
             "        Mid$(text, (starts(i) \\ width) * symbols + 1, symbols) = texts(i)\r\n",
             "        Mid$(text, (starts(i) \\ width) * symbols + 1, symbols) texts(i)\r\n", -1),
            ("Do While without Loop",
             "        If found < count Then found = found + lstrlenA(VarPtr(argument(found)))\r\n    Loop\r\n",
             "        If found < count Then found = found + lstrlenA(VarPtr(argument(found)))\r\n", 11),
            # A comment line ending in a continuation takes the next line
            # into the comment, here the Function line of the procedure.
            ("comment continued into the line after",
             "as wrapped text holds.\r\nPublic Function Base32DecodeBytes(",
             "as wrapped text holds. _\r\nPublic Function Base32DecodeBytes(", 2),
            # The wrapped encoders' line loop, the same way.
            ("wrapping Mid$ statement without its =",
             "        Mid$(wrapped, i * stride + 1) = Mid$(text, i * lineLength + 1, lineLength) & lineEnd\r\n",
             "        Mid$(wrapped, i * stride + 1) Mid$(text, i * lineLength + 1, lineLength) & lineEnd\r\n", -1),
        )
        planted = [self.plant(old, new) for _, old, new, _ in rows]
        found = parse_vba.check_hosts((text, HOST["VBA7, 64-bit"]) for text, _ in planted)
        for (what, _, _, offset), (_, line), errors in zip(rows, planted, found):
            with self.subTest(what):
                print(f"{what}: {errors[:1]}")
                self.assertErrorAt(errors, line + offset, "syntax:")

    def test_declares_parsed_in_their_branch(self):
        # A fault in a Declare of the #Else branch is VB6's alone: the VBA7
        # hosts never compile that line.
        planted, line = self.plant("ByVal flagsAndAttributes As Long, ByVal templateFile As Long) As Long\r\n",
                                   "ByVal flagsAndAttributes As Long, ByVal templateFile As Long As Long\r\n")
        vb6, vba7 = parse_vba.check_hosts((planted, HOST[name]) for name in ("VB6", "VBA7, 64-bit"))
        self.assertErrorAt(vb6, line, "syntax:")
        self.assertEqual(vba7, [])

    def test_declare_without_ptrsafe(self):
        # The grammar takes Declare with or without PtrSafe in any host; the
        # declaration check is what knows VBA7 requires it.
        planted, line = self.plant("Private Declare PtrSafe Function lstrlenA", "Private Declare Function lstrlenA")
        errors = parse_vba.check_host(planted, HOST["VBA7, 64-bit"])
        folder = tempfile.mkdtemp(prefix="tessora-vba-")
        self.addCleanup(shutil.rmtree, folder)
        path = os.path.join(folder, "Tessora.bas")
        with open(path, "w", encoding="latin-1", newline="") as f:
            f.write(planted)
        report = check_declarations.Report("Tessora.bas")
        check_declarations.check_vba(report, path)
        print(f"Declare without PtrSafe: parser {errors or 'accepts it'}; declaration check {report.problems}")
        self.assertIn(f"hosts/Tessora.bas:{line}: Declare of lstrlenA under #If VBA7 lacks PtrSafe, "
                      "which 64-bit Office requires", report.problems)

    # --- the conditional-compilation pass ---------------------------------------------

    def test_unbalanced_directives(self):
        win64 = "#If Win64 Then\r\n        LoadFailure"
        rows = (
            ("#If without #End If", "#End If\r\n    Case Else", "    Case Else", win64),
            ("#End If without #If", "Private libraryReady As Boolean\r\n",
             "Private libraryReady As Boolean\r\n#End If\r\n", "Private libraryReady"),
            ("#Else without #If", "Private libraryReady As Boolean\r\n",
             "Private libraryReady As Boolean\r\n#Else\r\n", "Private libraryReady"),
            ("#ElseIf after #Else", "#Else\r\n        LoadFailure",
             "#Else\r\n#ElseIf VBA7 Then\r\n        LoadFailure", "#Else\r\n        LoadFailure"),
        )
        jobs = [(self.plant(old, new)[0], host) for _, old, new, _ in rows for host in parse_vba.HOSTS]
        found = iter(parse_vba.check_hosts(jobs))
        for what, _, _, near in rows:
            for host in parse_vba.HOSTS:
                with self.subTest(what, host=host.name):
                    errors = next(found)
                    self.assertTrue(errors and all(m.startswith("conditional compilation:") for _, _, m in errors),
                                    f"{what} passed the conditional-compilation pass: {errors}")
                    # The error stands at the planted directive or, for an #If
                    # never closed, after it.
                    self.assertGreaterEqual(min(l for l, _, _ in errors), line_of(self.text, near))
            print(f"{what}: {errors[:1]}")

    def test_unknown_constant(self):
        planted, line = self.plant("#If Win64 Then\r\n    candidates(0)", "#If Win46 Then\r\n    candidates(0)")
        for host, errors in zip(parse_vba.HOSTS, parse_vba.check_hosts((planted, host) for host in parse_vba.HOSTS)):
            with self.subTest(host=host.name):
                self.assertErrorAt(errors, line, "'Win46' is not a compiler constant")

    def test_branches_taken(self):
        # A small module per expression: which of its two lines each host keeps.
        rows = (
            # (condition, {host: the line kept})
            ("VBA7", {"VBA7, 64-bit": "A", "VBA7, 32-bit": "A", "VB6": "B"}),
            ("Win64", {"VBA7, 64-bit": "A", "VBA7, 32-bit": "B", "VB6": "B"}),
            ("VBA7 And Not Win64", {"VBA7, 64-bit": "B", "VBA7, 32-bit": "A", "VB6": "B"}),
            ("Win32 And (VBA7 Or Win64)", {"VBA7, 64-bit": "A", "VBA7, 32-bit": "A", "VB6": "B"}),
            ("VBA7 Xor Win64", {"VBA7, 64-bit": "B", "VBA7, 32-bit": "A", "VB6": "B"}),
            ("Win64 Imp VBA7", {"VBA7, 64-bit": "A", "VBA7, 32-bit": "A", "VB6": "A"}),
            ("Win64 = False", {"VBA7, 64-bit": "B", "VBA7, 32-bit": "A", "VB6": "A"}),
            ("Mac Or Win16", {"VBA7, 64-bit": "B", "VBA7, 32-bit": "B", "VB6": "B"}),
            ("1", {"VBA7, 64-bit": "A", "VBA7, 32-bit": "A", "VB6": "A"}),
        )
        for condition, kept in rows:
            module = f'Attribute VB_Name = "T"\r\n#If {condition} Then\r\nA\r\n#Else\r\nB\r\n#End If\r\nC\r\n'
            for host in parse_vba.HOSTS:
                with self.subTest(condition, host=host.name):
                    resolved, errors = parse_vba.resolve(module, host.constants)
                    self.assertEqual(errors, [])
                    lines = resolved.split("\r\n")
                    self.assertEqual(len(lines), len(module.split("\r\n")), "the line count changed")
                    self.assertEqual([l.strip() for l in lines if l.strip()][1:], [kept[host.name], "C"])

    def test_elseif_and_const(self):
        module = ('Attribute VB_Name = "T"\r\n#Const Wide = Win64\r\n'
                  "#If Mac Then\r\nA\r\n#ElseIf Wide Then\r\nB\r\n#ElseIf VBA7 Then\r\nC\r\n#End If\r\n")
        for host, kept in (("VBA7, 64-bit", ["B"]), ("VBA7, 32-bit", ["C"]), ("VB6", [])):
            with self.subTest(host=host):
                resolved, errors = parse_vba.resolve(module, HOST[host].constants)
                self.assertEqual(errors, [])
                self.assertEqual([l.strip() for l in resolved.split("\r\n") if l.strip()][1:], kept)

    def test_blank_comment_lines(self):
        rows = (
            # (what, module lines, the lines the language pass gets)
            ("comment lines emptied, indented or not",
             ["' a", "    ' b", "x = 1"], ["", "", "x = 1"]),
            ("a comment after code stays", ["x = 1 ' one"], ["x = 1 ' one"]),
            ("a comment continued stays, and the line it runs on into",
             ["' a _", "End Function", "' b"], ["' a _", "End Function", ""]),
            ("a comment line joined to the code before stays",
             ["x = 1 _", "' a", "' b"], ["x = 1 _", "' a", ""]),
            ("a quote inside a string is no comment", ['s = "\'"'], ['s = "\'"']),
        )
        for what, lines, expected in rows:
            with self.subTest(what):
                self.assertEqual(parse_vba.blank_comment_lines("\r\n".join(lines) + "\r\n"),
                                 "\r\n".join(expected) + "\r\n")

    def test_stale_grammar_exception(self):
        planted, _ = self.plant("Private Enum LongPtr\r\n", "Private Enum PointerSized\r\n")
        _, problems = parse_vba.apply_exceptions(planted, HOST["VB6"])
        self.assertEqual(len(problems), 1)
        self.assertIn("matched 0 times, not once", problems[0][2])
        _, problems = parse_vba.apply_exceptions(self.text, HOST["VB6"])
        self.assertEqual(problems, [])

    def test_exceptions_leave_other_lines(self):
        rewritten, _ = parse_vba.apply_exceptions(self.text, HOST["VB6"])
        changed = [(a, b) for a, b in zip(self.text.split("\r\n"), rewritten.split("\r\n")) if a != b]
        self.assertEqual([re.sub(r"\s+", " ", a.strip()) for a, _ in changed], ["Private Enum LongPtr"])


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: test_parse_vba.py MODULE.bas")
    MODULE = sys.argv.pop(1)
    unittest.main(verbosity=2)
