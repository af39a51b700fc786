"""Tests of the README snippet extractor, on small fixtures, and faults planted
in copies of the real README.md, which the runners must reject.

The planted runs need the build: TESSORA_LIBRARY (libtessora.so.1, whose
folder the C and C# runners link and load from), TESSORA_CC, TESSORA_MCS
and TESSORA_MONO; tests/readme/readme.cmake sets them.
"""

import contextlib
import io
import os
import re
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import readme_snippets  # noqa: E402
import run_c  # noqa: E402
import run_csharp  # noqa: E402
import run_python  # noqa: E402

README = os.path.join(ROOT, "README.md")


def fixture(host_section, before=""):
    return f"# Title\n\n{before}\n## Host modules\n\nText.\n\n{host_section}\n## Performance\n\nEnd.\n"


class Markers(unittest.TestCase):
    def test_marked_and_unmarked_blocks(self):
        # (README text, the error's words, or None when it is taken)
        rows = [
            (fixture("<!-- snippet: python -->\n    x = 1\n"), None),
            (fixture("<!-- snippet: skip (no runtime here) -->\n    Get-Thing\n"), None),
            (fixture("<!-- snippet: c -->\n```c\nputs(\"a\");\n```\n"), None),
            (fixture("Intro.\n", before="    tools/demo.sh\n\n"), None),
            (fixture("Intro:\n\n    x = 1\n"), "line 10: code block without a snippet marker"),
            (fixture("```python\nx = 1\n```\n"), "line 9: code block without a snippet marker"),
            (fixture("<!-- snippet: python -->\n\n    x = 1\n"), "line 10: code block without a snippet marker"),
            (fixture("<!-- snippet: ruby -->\n    x = 1\n"), "unknown snippet marker 'ruby'"),
            (fixture("<!-- snippet: skip -->\n    x = 1\n"), "unknown snippet marker 'skip'"),
            (fixture("<!-- snippet: python -->\n    x = 1\n\n    y = 2\n\nText.\n\n    z = 3\n"),
             "line 15: code block without a snippet marker"),
        ]
        for text, error in rows:
            with self.subTest(text=text):
                if error is None:
                    readme_snippets.snippets(text)
                else:
                    with self.assertRaisesRegex(readme_snippets.SnippetError, re.escape(error)):
                        readme_snippets.snippets(text)

    def test_block_lines_keep_their_readme_numbers(self):
        found = readme_snippets.snippets(fixture("<!-- snippet: python -->\n    a = 1\n\n    b = 2  # 2\n"))
        self.assertEqual([(l.number, l.code) for l in found[0].lines], [(9, "a = 1"), (10, ""), (11, "b = 2")])

    def test_no_host_section(self):
        with self.assertRaisesRegex(readme_snippets.SnippetError, "Host modules"):
            readme_snippets.snippets("# Title\n\n    x = 1\n")


class Expectations(unittest.TestCase):
    def test_comments_that_state_a_value(self):
        # (language, line, code left to run, (kind, value) or None for prose)
        rows = [
            ("python", "t = enc(b'hello')   # b'aGVsbG8='", "t = enc(b'hello')", ("value", b"aGVsbG8=")),
            ("python", "dec('x')   # b'hi', as base64.b32decode", "dec('x')", ("value", b"hi")),
            ("python", "dec('x')   # b'\\xfb\\xff': padding optional", "dec('x')", ("value", b"\xfb\xff")),
            ("python", "len(x)   # 3", "len(x)", ("value", 3)),
            ("python", "enc(b'#')   # any bytes: fine", None, None),
            ("python", "enc('a # b')", None, None),
            ("python", "enc(x)   # PEM: b\"\\n\" after each", None, None),
            ("c", "puts(dec(copy));   /* \"foo\" */", "puts(dec(copy));", ("value", "foo")),
            ("c", "f(\"/* x */\");", None, None),
            ("csharp", "string t = E(\"h\\u00e9\"); // \"aMOp\" (UTF-8)", "string t = E(\"h\\u00e9\");",
             ("value", "aMOp")),
            ("csharp", "byte[] b = D(\"QQBC\"); // 41 00 42: zeros", "byte[] b = D(\"QQBC\");",
             ("bytes", b"A\x00B")),
            ("csharp", "string j = U(\"//\"); // eyJhbGci", None, None),
            ("csharp", "byte[] s = D(\"-_8\"); // padding optional: fb ff", None, None),
            ("autohotkey", "MsgBox T.Encode(\"foo\")   ; Zm9v", "MsgBox T.Encode(\"foo\")", ("shown", "Zm9v")),
            ("autohotkey", "MsgBox T.Url(b)   ; __8 (pad := true gives __8=)", "MsgBox T.Url(b)", ("shown", "__8")),
            ("autohotkey", "k := T.Loose(\"a;b\")   ; 48 65 6C", "k := T.Loose(\"a;b\")", ("bytes", b"He\x6c")),
            ("autohotkey", "d := T.Lines(body)   ; a Buffer; CR, LF skipped", None, None),
            ("autohotkey", "s := \"a `\" ; b\"", None, None),
        ]
        for language, line, code, want in rows:
            with self.subTest(line=line):
                text = fixture(f"<!-- snippet: {language} -->\n    {line}\n")
                got = readme_snippets.of_language(text, language)[0].lines[0]
                if want is None:
                    self.assertIsNone(got.expectation)
                    self.assertEqual(got.code, line)
                else:
                    self.assertEqual(got.code, code)
                    self.assertEqual((got.expectation.kind, got.expectation.value), want)

    def test_output_against_the_stated_values(self):
        text = fixture("<!-- snippet: c -->\n    puts(a); /* \"foo\" */\n    b(); /* \"bar\" */\n"
                       "<!-- snippet: csharp -->\n    byte[] c = D(); // 41 00\n")
        found = readme_snippets.snippets(text)
        hex_bytes = lambda b: b.hex(" ")  # noqa: E731
        # (what the program printed, failures expected: README line numbers)
        rows = [
            ("\x019\nfoo\n\x0110\nbar\n\x0112\n41 00\n", []),
            ("\x019\nfoo\n\x010\nnoise\n\x0110\nbar\n\x0112\n41 00\n", []),
            ("\x019\nfoo\nmore\n\x0110\nbar\n\x0112\n41 00\n", [9]),
            ("\x019\nfoo\n\x0110\nbaz\n\x0112\n41 01\n", [10, 12]),
            ("\x019\nfoo\n", [10, 12]),
        ]
        for output, failing in rows:
            with self.subTest(output=output):
                failures = readme_snippets.check_output(found, output, hex_bytes)
                self.assertEqual([int(re.match(r"README line (\d+)", f).group(1)) for f in failures], failing)


def quietly(function, *args):
    with contextlib.redirect_stdout(io.StringIO()) as out:
        status = function(*args)
    return status, out.getvalue()


class PlantedFaults(unittest.TestCase):
    """Copies of README.md with one fault each: a stated value changed, a marker removed."""

    @classmethod
    def setUpClass(cls):
        cls.text = readme_snippets.read(README)
        cls.library = os.environ["TESSORA_LIBRARY"]
        cls.scratch = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def copy_with(self, text):
        path = os.path.join(self.scratch.name, "README.md")
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        return path

    def first_stated(self, language):
        for snippet in readme_snippets.of_language(self.text, language):
            for line in snippet.lines:
                if line.expectation and line.expectation.kind == "value" and isinstance(line.expectation.value, (str, bytes)):
                    return line
        self.fail(f"README.md states no {language} value to plant a fault in")

    def with_wrong_value(self, language):
        """The README with the first stated string value of a language changed in its last character."""
        line = self.first_stated(language)
        lines = self.text.split("\n")
        value = line.expectation.value
        last = value[-1:]
        wrong = value[:-1] + (b"!" if isinstance(value, bytes) else "!") if last not in (b"!", "!") else value[:-1]
        stated = repr(value) if language == "python" else '"' + value + '"'
        planted = repr(wrong) if language == "python" else '"' + wrong + '"'
        self.assertIn(stated, lines[line.number - 1])
        lines[line.number - 1] = lines[line.number - 1].replace(stated, planted, 1)
        return self.copy_with("\n".join(lines)), line.number

    def assert_fails_at(self, result, number):
        status, output = result
        self.assertEqual(status, 1, output)
        self.assertIn(f"README line {number}:", output)

    def test_a_wrong_python_value_fails(self):
        readme, number = self.with_wrong_value("python")
        self.assert_fails_at(quietly(run_python.main, readme, os.path.join(ROOT, "hosts"), self.library,
                                     os.path.join(self.scratch.name, "python")), number)

    def test_a_wrong_c_value_fails(self):
        readme, number = self.with_wrong_value("c")
        self.assert_fails_at(quietly(run_c.main, readme, os.environ["TESSORA_CC"], os.path.join(ROOT, "interface"),
                                     os.path.dirname(self.library), os.path.join(self.scratch.name, "c")), number)

    def test_a_wrong_csharp_value_fails(self):
        readme, number = self.with_wrong_value("csharp")
        self.assert_fails_at(quietly(run_csharp.main, readme, os.environ["TESSORA_MCS"], os.environ["TESSORA_MONO"],
                                     os.path.join(ROOT, "hosts", "Tessora.cs"), os.path.dirname(self.library),
                                     os.path.join(self.scratch.name, "csharp")), number)

    def test_a_snippet_without_its_marker_fails(self):
        first, past = readme_snippets.host_section_range(self.text)
        lines = self.text.split("\n")
        marked = [i for i in range(first, past - 1) if readme_snippets.MARKER.match(lines[i])]
        self.assertTrue(marked, "README.md has no marked snippet in its host section")
        for index in (marked[0], marked[-1]):
            with self.subTest(readme_line=index + 1):
                without = lines[:index] + lines[index + 1:]
                with self.assertRaisesRegex(readme_snippets.SnippetError, f"line {index + 1}: code block without"):
                    readme_snippets.snippets("\n".join(without))


if __name__ == "__main__":
    unittest.main()
