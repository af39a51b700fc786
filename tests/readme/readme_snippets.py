"""The code blocks of README.md, as the suite runs them.

Markers. The line before a code block (indented by four spaces, or fenced
with ```) names what it is, as an HTML comment that does not show on the
rendered page:

    <!-- snippet: python -->              run with the Python runner
    <!-- snippet: c -->                   run with the C runner
    <!-- snippet: csharp -->              run with the C# runner (mono)
    <!-- snippet: autohotkey -->          run with the AutoHotkey runner (Wine)
    <!-- snippet: skip (why not) -->      not run; the reason is required

Every code block under "## Host modules" (up to the next "## " heading) must
carry a marker, so that a block added there cannot go unchecked without a
word; blocks elsewhere in the README need none.

Expected values. A line of a run snippet whose trailing comment begins with
a value states what the line gives; the rest of the comment after that value
is prose. A comment begins with a value when it begins with:
  - a literal of the snippet's language: a Python literal (str, bytes or a
    number) in Python, a double-quoted string in C, C# and AutoHotkey
    (escapes as C and Python share them);
  - two or more hex bytes ("41 00 42"): the bytes of the value (C#, AutoHotkey);
  - in AutoHotkey, on a MsgBox line only, any first word: the text the box
    would show ("MsgBox Tessora.Base64Encode("foo")  ; Zm9v").
Any other comment is prose and checks nothing; the line still has to run.

Snippets of one language run in one program, in README order, as a reader
would type them one after the other; each runner gives them a fixed prelude
(a library path, sample data such as der and data, a photo.png in the working
folder), described in the runner.
"""

import ast
import re
import sys
from dataclasses import dataclass, field

LANGUAGES = ("python", "c", "csharp", "autohotkey")
HOST_SECTION = "## Host modules"

MARKER = re.compile(r"^<!--\s*snippet:\s*(.*?)\s*-->\s*$")
SKIP = re.compile(r"^skip\s+\((.+)\)$")
FENCE = re.compile(r"^(```|~~~)")
HEX_BYTES = re.compile(r"^((?:[0-9A-Fa-f]{2} )+[0-9A-Fa-f]{2})(?![0-9A-Za-z])")
COMMENT_START = {"python": "#", "c": "/*", "csharp": "//", "autohotkey": ";"}


class SnippetError(Exception):
    """A README whose markers or blocks the suite cannot take."""


@dataclass
class Expectation:
    kind: str        # "value" (a literal), "bytes", or "shown" (AutoHotkey MsgBox text)
    value: object    # str or bytes for value/shown, bytes for bytes
    text: str        # the comment's text, for messages


@dataclass
class Line:
    number: int                  # in README.md, counting from 1
    code: str                    # without the trailing comment when it states a value
    expectation: Expectation = None


@dataclass
class Snippet:
    language: str                # one of LANGUAGES or "skip"
    first_line: int
    lines: list = field(default_factory=list)
    reason: str = ""


def code_blocks(text):
    """(line number of the block's first line, its lines, line before it) for every code block."""
    lines = text.split("\n")
    blocks = []
    i = 0
    previous_blank = True
    while i < len(lines):
        line = lines[i]
        if FENCE.match(line):
            fence = FENCE.match(line).group(1)
            start = i + 1
            i += 1
            while i < len(lines) and not lines[i].startswith(fence):
                i += 1
            blocks.append((start + 1, lines[start:i], lines[start - 2] if start >= 2 else ""))
            i += 1
            previous_blank = False
            continue
        # An indented block cannot interrupt a paragraph: it starts after a
        # blank line or an HTML comment line (a marker), never inside a list
        # item's continuation, which the README does not indent that far.
        if line.startswith("    ") and line.strip() and (previous_blank or MARKER.match(lines[i - 1])):
            start = i
            while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                i += 1
            end = i
            while end > start and not lines[end - 1].strip():
                end -= 1
            block = [l[4:] for l in lines[start:end]]
            blocks.append((start + 1, block, lines[start - 1] if start >= 1 else ""))
            previous_blank = True
            continue
        previous_blank = not line.strip()
        i += 1
    return blocks


def host_section_range(text):
    """The README's line numbers (from 1) of the host-module section, first and past the last."""
    lines = text.split("\n")
    start = None
    for number, line in enumerate(lines, 1):
        if start is None and line.strip() == HOST_SECTION:
            start = number
        elif start is not None and line.startswith("## "):
            return start, number
    if start is None:
        raise SnippetError(f'no "{HOST_SECTION}" heading')
    return start, len(lines) + 1


def split_comment(code, language):
    """(code, comment) of one line, the comment None if the line has none outside a string."""
    opener = COMMENT_START[language]
    quote = None
    i = 0
    while i < len(code):
        ch = code[i]
        if quote:
            if ch == "\\" and language != "autohotkey":
                i += 2
                continue
            if ch == "`" and language == "autohotkey":
                i += 2
                continue
            if ch == quote:
                quote = None
        elif ch == '"' or (ch == "'" and language == "python"):
            quote = ch
        elif code.startswith(opener, i) and (language != "autohotkey" or i == 0 or code[i - 1] in " \t"):
            comment = code[i + len(opener):]
            if language == "c":
                comment = comment.rsplit("*/", 1)[0]
            return code[:i].rstrip(), comment.strip()
        i += 1
    return code, None


def leading_string_literal(comment, language):
    """The value of a literal the comment begins with, or None."""
    if language == "python":
        match = re.match(r"""^(?:[bB]?[rR]?|[rR][bB])?('(?:[^'\\]|\\.)*'|"(?:[^"\\]|\\.)*")"""
                         r"""|^[-+]?\d+(?:\.\d+)?(?![\w.])""", comment)
    else:
        match = re.match(r'^"(?:[^"\\]|\\.)*"', comment)
    if not match:
        return None
    try:
        return ast.literal_eval(match.group(0))
    except (ValueError, SyntaxError):
        return None


def expectation_of(comment, language, code):
    literal = leading_string_literal(comment, language)
    if literal is not None:
        return Expectation("value", literal, comment)
    if language in ("csharp", "autohotkey"):
        hex_match = HEX_BYTES.match(comment)
        if hex_match:
            return Expectation("bytes", bytes.fromhex(hex_match.group(1)), comment)
    if language == "autohotkey" and re.match(r"^\s*MsgBox\b", code, re.IGNORECASE) and comment:
        return Expectation("shown", comment.split()[0], comment)
    return None


def parse_marker(marker_text, where):
    skip = SKIP.match(marker_text)
    if skip:
        return "skip", skip.group(1)
    if marker_text in LANGUAGES:
        return marker_text, ""
    raise SnippetError(f"line {where}: unknown snippet marker {marker_text!r} "
                       f"(want one of {', '.join(LANGUAGES)} or 'skip (reason)')")


def snippets(text):
    """Every marked block as a Snippet; SnippetError for an unmarked block in the host section."""
    first, past = host_section_range(text)
    found = []
    for number, block, before in code_blocks(text):
        marker = MARKER.match(before)
        if not marker:
            if first <= number < past:
                raise SnippetError(f"line {number}: code block without a snippet marker in the "
                                   f"host modules section (add <!-- snippet: LANGUAGE --> or "
                                   f"<!-- snippet: skip (reason) --> on the line before it)")
            continue
        language, reason = parse_marker(marker.group(1), number - 1)
        snippet = Snippet(language, number, reason=reason)
        for offset, code in enumerate(block):
            line = Line(number + offset, code)
            if language != "skip":
                stripped, comment = split_comment(code, language)
                expectation = expectation_of(comment, language, stripped) if comment else None
                if expectation:
                    line.code, line.expectation = stripped, expectation
            snippet.lines.append(line)
        found.append(snippet)
    return found


def read(path):
    with open(path, encoding="utf-8") as readme:
        return readme.read()


def of_language(text, language):
    return [s for s in snippets(text) if s.language == language]


def marked(readme, language, label):
    """The snippets of the README at path readme marked to run in language;
    an empty list, said so under label, when there is none."""
    found = of_language(read(readme), language)
    if not found:
        print(f"README.md has no {label} snippet marked to run")
    return found


def judge_program(found, status, output, errors, label):
    """The verdict on a program built from the snippets found: each stated
    value in its output (bytes as hex pairs), and a zero exit status.
    Prints the failures and returns the runner's exit status."""
    failures = check_output(found, output, lambda b: b.hex(" "))
    if status != 0:
        failures.append(f"the {label} snippets' program exited with {status}: {output}{errors}")
    count = sum(1 for s in found for line in s.lines if line.expectation)
    return report(failures, count, label)


def check_output(snippet_list, output, show_bytes):
    """Compare what a runner's program printed for each expectation with it.

    The program prints, for each line with an expectation, a line "\\x01N"
    (N its README line number) and then the value: text as it is, bytes
    as show_bytes writes them. Output under a mark of 0 (the lines no
    comment checks) is left alone. Returns a list of failure messages."""
    chunks = {}
    current = None
    for piece in re.split(r"(\x01\d+\n)", output):
        mark = re.fullmatch(r"\x01(\d+)\n", piece)
        if mark:
            current = int(mark.group(1))
            chunks[current] = ""
        elif current is not None:
            chunks[current] += piece
    failures = []
    for snippet in snippet_list:
        for line in snippet.lines:
            e = line.expectation
            if not e:
                continue
            if line.number not in chunks:
                failures.append(f"README line {line.number}: the program never reached `{line.code.strip()}`")
                continue
            got = chunks[line.number]
            got = got[:-1] if got.endswith("\n") else got
            want = show_bytes(e.value) if e.kind == "bytes" else e.value
            if isinstance(want, bytes):
                want = want.decode("latin-1")
            if e.kind == "bytes":
                got = got.lower()
            if got != want:
                failures.append(f"README line {line.number}: `{line.code.strip()}` gives {got!r}, "
                                f"the README says {want!r} ({e.text})")
    return failures


def report(failures, count, language):
    for failure in failures:
        print(failure)
    if failures:
        print(f"README {language} snippets: {len(failures)} failures")
        return 1
    print(f"README {language} snippets: {count} expectations met")
    return 0


if __name__ == "__main__":
    # readme_snippets.py README: list the snippets and their expectations.
    for s in snippets(open(sys.argv[1], encoding="utf-8").read()):
        print(f"line {s.first_line}: {s.language} {s.reason}")
        for line in s.lines:
            if line.expectation:
                print(f"  {line.number}: {line.expectation.kind} {line.expectation.value!r}")
