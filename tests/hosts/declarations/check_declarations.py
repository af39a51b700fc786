#!/usr/bin/env python3
"""Checks how each host module in hosts/ declares Tessora's functions.

Usage: check_declarations.py HOSTS_DIR

Most of these modules cannot run on the build machine (VBA, AutoHotkey,
PowerShell), so this reads them instead, one regular-expression reader per
language, with comments left out and string literals kept apart:

- every function of the library that a module declares or names is one of
  the four exports, spelt exactly (GetProcAddress, dlsym and the DLL's
  export table compare names case-sensitively);
- every module but the PowerShell one, which goes through Tessora.cs,
  names all four;
- no module declares the result of a library function as a string type:
  the result is the library's own buffer, which a host must copy, never
  take over or free;
- the VBA module declares the four functions twice, with PtrSafe and LongPtr
  under #If VBA7 and with Long under #Else, and the AutoHotkey module passes
  and returns pointers;
- the Windows functions the VBA module declares take and return, in each
  branch, the types Windows defines (vba_helpers.py);
- the VBA and AutoHotkey modules state the decoded-length rule in the form
  this reader knows, with the library's remainders, and the VBA module hands
  it the number of symbols (vba_helpers.py).
- the VBA module hands paths to W functions only, keeps file handles in
  LongPtr, and keeps the statements its zero-group path, its refusal of
  non-ASCII decoder text and its temporary-file write rest on (vba_helpers.py).
- the PowerShell functions take each element of an array on their own,
  nested arrays alike by name and piped, and give "" for an empty pipeline;
  the encoders take files (-Path, -LiteralPath, FileInfo) and the decoders
  write -OutFile through a temporary file moved over the target
  (powershell_inputs.py).
- the PowerShell file and each of its commands carry comment-based help
  whose .PARAMETER sections match the param() blocks (powershell_help.py).

It prints what it found for each module and exits 1 on any problem.
"""
import ast
import bisect
import io
import os
import re
import sys
import tokenize

import powershell_help
import powershell_inputs
import vba_helpers

EXPORTS = ("GetBase32Decode", "GetBase32Encode", "GetBase64Decode", "GetBase64Encode")

# Symbol indices k that complete a byte: k mod 4 in Base64, k mod 8 in Base32.
COMPLETING_REMAINDERS = {4: {1, 2, 3}, 8: {1, 3, 4, 6, 7}}

# Left over by Python hosts that import the module straight from hosts/.
IGNORED = re.compile(r"(^|/)__pycache__(/|$)|\.py[co]$")

IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


class Report:
    """The problems found in one module, each with its line."""

    def __init__(self, name):
        self.name = name
        self.problems = []
        self.notes = []

    def problem(self, line, message):
        where = f"hosts/{self.name}:{line}" if line else f"hosts/{self.name}"
        entry = f"{where}: {message}"
        if entry not in self.problems:
            self.problems.append(entry)

    def note(self, message):
        self.notes.append(message)


def read_text(path, encoding):
    with open(path, encoding=encoding) as f:
        return f.read()


def listing(names):
    return ", ".join(sorted(names)) if names else "none"


# --- Reading source text ---------------------------------------------------

class Source:
    """A module's text as three views of the same length:

    code: comments blanked, string literals as written;
    bare: comments blanked, each literal's contents replaced by "_";
    literals: (offset, value) of each string literal, offset at its opening quote.
    Newlines are kept in all of them, so offsets map back to lines.
    """

    def __init__(self, text, code, bare, literals):
        self.text = text
        self.code = code
        self.bare = bare
        self.literals = literals
        self.literal_at = dict(literals)
        self._starts = [0] + [m.end() for m in re.finditer("\n", text)]

    def line(self, offset):
        return bisect.bisect_right(self._starts, offset)

    def identifiers(self):
        """(line, name) of every identifier outside comments and literals."""
        for match in IDENTIFIER.finditer(self.bare):
            if "_" in match.group() and set(match.group()) == {"_"}:
                continue
            yield self.line(match.start()), match.group()


class Lexer:
    """Walks a text once, sorting it into code, comments and literals."""

    def __init__(self, text):
        self.text = text
        self.code = []
        self.bare = []
        self.literals = []
        self.pos = 0

    def keep(self, end):
        piece = self.text[self.pos:end]
        self.code.append(piece)
        self.bare.append(piece)
        self.pos = end

    def comment(self, end):
        blank = re.sub(r"[^\n]", " ", self.text[self.pos:end])
        self.code.append(blank)
        self.bare.append(blank)
        self.pos = end

    def literal(self, end, open_len, close_len, value):
        raw = self.text[self.pos:end]
        inner = raw[open_len:len(raw) - close_len]
        self.code.append(raw)
        self.bare.append(raw[:open_len] + re.sub(r"[^\n]", "_", inner) + raw[len(raw) - close_len:])
        self.literals.append((self.pos, value))
        self.pos = end

    def source(self):
        return Source(self.text, "".join(self.code), "".join(self.bare), self.literals)


def quoted(text, start, quote, escape=None, doubled=False):
    """The end of the literal opened by the quote at text[start] and its value.

    escape: a character that takes the next one literally; doubled: two quotes
    stand for one. A literal left open ends at the end of its line.
    """
    i = start + 1
    value = []
    while i < len(text):
        c = text[i]
        if escape and c == escape and i + 1 < len(text):
            value.append(text[i + 1])
            i += 2
            continue
        if c == quote:
            if doubled and text[i + 1:i + 2] == quote:
                value.append(quote)
                i += 2
                continue
            return i + 1, "".join(value)
        if c == "\n":
            return i, "".join(value)
        value.append(c)
        i += 1
    return i, "".join(value)


def lex_csharp(text):
    lex = Lexer(text)
    n = len(text)
    while lex.pos < n:
        i = lex.pos
        if text.startswith("//", i):
            end = text.find("\n", i)
            lex.comment(n if end < 0 else end)
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            lex.comment(n if end < 0 else end + 2)
        else:
            m = re.match(r'(\$@|@\$|@|\$)?"', text[i:i + 3])
            if m:
                prefix = len(m.group(1) or "")
                verbatim = "@" in (m.group(1) or "")
                if verbatim:
                    # A verbatim literal may span lines: "" is its only escape.
                    j = i + prefix + 1
                    value = []
                    while j < n:
                        if text[j] == '"':
                            if text[j + 1:j + 2] == '"':
                                value.append('"')
                                j += 2
                                continue
                            j += 1
                            break
                        value.append(text[j])
                        j += 1
                    lex.literal(j, prefix + 1, 1, "".join(value))
                else:
                    end, value = quoted(text, i + prefix, '"', escape="\\")
                    lex.literal(end, prefix + 1, 1, value)
            elif text[i] == "'":
                end, value = quoted(text, i, "'", escape="\\")
                lex.literal(end, 1, 1, value)
            else:
                m = re.compile(r"[^/\"'@$]+|.", re.S).match(text, i)
                lex.keep(m.end())
    return lex.source()


def lex_autohotkey(text):
    lex = Lexer(text)
    n = len(text)
    while lex.pos < n:
        i = lex.pos
        line_start = text.rfind("\n", 0, i) + 1
        at_line_start = text[line_start:i].strip() == ""
        if at_line_start and text.startswith("/*", i):
            end = text.find("*/", i + 2)
            lex.comment(n if end < 0 else end + 2)
        elif text[i] == ";" and (at_line_start or text[i - 1] in " \t"):
            end = text.find("\n", i)
            lex.comment(n if end < 0 else end)
        elif text[i] in "\"'":
            end, value = quoted(text, i, text[i], escape="`")
            lex.literal(end, 1, 1, value)
        else:
            m = re.compile(r"[^;\"'/\n]+|.", re.S).match(text, i)
            lex.keep(m.end())
    return lex.source()


def lex_powershell(text):
    lex = Lexer(text)
    n = len(text)
    while lex.pos < n:
        i = lex.pos
        if text.startswith("<#", i):
            end = text.find("#>", i + 2)
            lex.comment(n if end < 0 else end + 2)
        elif text[i] == "#" and (i == 0 or text[i - 1] in " \t\n;({}|"):
            end = text.find("\n", i)
            lex.comment(n if end < 0 else end)
        elif text.startswith('@"', i) or text.startswith("@'", i):
            # A here-string ends at its closing quote and @ at the start of a line.
            quote = text[i + 1]
            m = re.compile(r"\n" + quote + "@").search(text, i + 2)
            end = n if m is None else m.end()
            body = text[i + 2:(m.start() if m else n)]
            lex.literal(end, 2, 2 if m else 0, body.lstrip("\r\n").lstrip("\n"))
        elif text[i] == '"':
            end, value = quoted(text, i, '"', escape="`", doubled=True)
            lex.literal(end, 1, 1, value)
        elif text[i] == "'":
            end, value = quoted(text, i, "'", doubled=True)
            lex.literal(end, 1, 1, value)
        else:
            m = re.compile(r"[^<#@\"'\n]+|.", re.S).match(text, i)
            lex.keep(m.end())
    return lex.source()


def lex_vba(text):
    """VBA: ' starts a comment, "" is a quote inside a literal, Rem a comment line."""
    lex = Lexer(text)
    n = len(text)
    while lex.pos < n:
        i = lex.pos
        line_start = text.rfind("\n", 0, i) + 1
        if text[i] == "'" or (re.match(r"[ \t]*$", text[line_start:i])
                              and re.compile(r"Rem\b", re.I).match(text, i)):
            # A comment runs to the end of its logical line: " _" continues it.
            end = i
            while True:
                nl = text.find("\n", end)
                if nl < 0:
                    end = n
                    break
                if re.search(r"[ \t]_\r?$", text[end:nl]):
                    end = nl + 1
                    continue
                end = nl
                break
            lex.comment(end)
        elif text[i] == '"':
            end, value = quoted(text, i, '"', doubled=True)
            lex.literal(end, 1, 1, value)
        else:
            m = re.compile(r"[^'\"\n]+|.", re.S).match(text, i)
            lex.keep(m.end())
    return lex.source()


# --- Checks every module shares ----------------------------------------------

def check_names(report, source, extra=()):
    """Flags names that look like one of the exports but are not spelt as it.

    A name counts as such when it equals an export but for letter case, or has
    an export's length and differs from it in at most two characters
    (GetBase46Encode). A string literal that starts with "GetBase" in any
    case names a library function too, so it must be an export exactly.
    extra: further (line, name, is_literal) to look at.
    """
    candidates = [(line, name, False) for line, name in source.identifiers()]
    candidates += [(source.line(offset), value, True) for offset, value in source.literals
                   if IDENTIFIER.fullmatch(value)]
    candidates += list(extra)
    for line, name, is_literal in candidates:
        if name in EXPORTS:
            continue
        reason = None
        same_but_case = [e for e in EXPORTS if name.lower() == e.lower()]
        near = sorted((sum(a != b for a, b in zip(name, e)), e) for e in EXPORTS if len(name) == len(e))
        if same_but_case:
            reason = f"'{name}' is {same_but_case[0]} in the wrong letter case; export names are case-sensitive"
        elif near and near[0][0] <= 2:
            reason = f"'{name}' looks like a misspelling of {near[0][1]}"
        if reason is None and is_literal and name.lower().startswith("getbase"):
            reason = f"'{name}' is not a function of the library (its exports are {listing(EXPORTS)})"
        if reason:
            report.problem(line, reason)


def check_all_named(report, named, what="names"):
    missing = set(EXPORTS) - set(named)
    if missing:
        report.problem(None, f"{what} {listing(set(EXPORTS) & set(named))} but not {listing(missing)}; "
                             "a module must name all four exports")


def check_rule(report, source, pattern, form):
    """The decoded-length rule: for each period, exactly one list of remainders."""
    found = {}
    for match in pattern.finditer(source.code):
        period = int(match.group("period"))
        remainders = [int(v) for v in re.split(r"\s*,\s*", match.group("set").strip())]
        found.setdefault(period, []).append((source.line(match.start()), remainders))
    for period, expected in sorted(COMPLETING_REMAINDERS.items()):
        codec = "Base64" if period == 4 else "Base32"
        if period not in found:
            report.problem(None, f"cannot find the {codec} decoded-length rule, written as {form(period)}")
            continue
        if len(found[period]) > 1:
            report.problem(found[period][1][0], f"states the {codec} decoded-length rule (mod {period}) more than once")
        for line, remainders in found[period]:
            if set(remainders) != expected or len(remainders) != len(set(remainders)):
                report.problem(line, f"the {codec} decoded-length rule lists remainders {remainders} (mod {period}); "
                                     f"the library completes a byte at symbol index k when k mod {period} is in "
                                     f"{sorted(expected)}")
        if all(set(r) == expected for _, r in found[period]):
            report.note(f"{codec} decoded-length rule: k mod {period} in {sorted(expected)}")


# --- VBA ---------------------------------------------------------------------

VBA_DECLARE_START = re.compile(r"^\s*(?:(?:Public|Private|Friend)\s+)?Declare\b", re.I)
VBA_DECLARE = re.compile(
    r"""^\s*(?:(?:Public|Private|Friend)\s+)?Declare\s+
        (?P<ptrsafe>PtrSafe\s+)?
        (?P<kind>Function|Sub)\s+
        (?P<name>\w+)(?P<suffix>[$%&!#@^]?)\s+
        (?P<cdecl>CDecl\s+)?
        Lib\s+"(?P<lib>[^"]*)"
        (?:\s+Alias\s+"(?P<alias>[^"]*)")?
        \s*(?:\((?P<params>.*)\))?
        \s*(?:As\s+(?P<ret>\w+))?\s*$""",
    re.I | re.X)
VBA_DIRECTIVE = re.compile(r"^\s*#\s*(?P<word>If|ElseIf|Else|End\s*If)\b(?P<rest>.*)$", re.I)
VBA_RULE = re.compile(
    r"Select\s+Case\s+\w+\s+Mod\s+(?P<period>\d+)[ \t]*\r?\n"
    r"\s*Case\s+(?P<set>\d+(?:\s*,\s*\d+)*)\s*:\s*\w+\s*=\s*True[ \t]*\r?\n"
    r"\s*End\s+Select",
    re.I)


def is_tessora_library(name):
    return re.fullmatch(r"(?i)(lib)?tessora(\.dll|\.so(\.\d+)*)?", name.strip()) is not None


def vba_logical_lines(code):
    """(first physical line, text) of each logical line, " _" continuations joined."""
    physical = code.split("\n")
    lines, current, first = [], [], None
    for number, line in enumerate(physical, 1):
        line = line.rstrip("\r")
        if first is None:
            first = number
        if re.search(r"(^|[ \t])_$", line):
            current.append(line[:-1])
            continue
        current.append(line)
        lines.append((first, " ".join(current)))
        current, first = [], None
    if current:
        lines.append((first, " ".join(current)))
    return lines


def check_vba(report, path):
    with open(path, "rb") as f:
        raw = f.read()
    bad = next((i for i, b in enumerate(raw) if b >= 0x80), None)
    if bad is not None:
        report.problem(raw.count(b"\n", 0, bad) + 1,
                       "holds a non-ASCII byte; the VBA editor reads modules in the ANSI code page")
    lone_lf = re.search(rb"(?<!\r)\n", raw)
    if lone_lf:
        report.problem(raw.count(b"\n", 0, lone_lf.start()) + 1,
                       "ends a line with LF alone; the VBA editor imports a module correctly only with CRLF line ends")
    text = raw.decode("latin-1").replace("\r\n", "\n")
    source = lex_vba(text)
    if not re.match(r'Attribute VB_Name = "Tessora"\n', text):
        report.problem(1, 'does not start with Attribute VB_Name = "Tessora"')

    stack = []          # [condition, branch] of each open #If
    branches = {"vba7": set(), "legacy": set()}
    found_vba7 = False
    for number, line in vba_logical_lines(source.code):
        directive = VBA_DIRECTIVE.match(line)
        if directive:
            word = re.sub(r"\s+", " ", directive.group("word").lower())
            condition = re.sub(r"\s+Then\s*$", "", directive.group("rest").strip(), flags=re.I).strip()
            if word == "if":
                stack.append([condition, "if"])
                if condition.lower() == "vba7":
                    found_vba7 = True
            elif not stack:
                report.problem(number, f"#{directive.group('word')} without #If")
            elif word == "elseif":
                stack[-1][1] = "elseif"
            elif word == "else":
                stack[-1][1] = "else"
            else:
                stack.pop()
            continue
        if not VBA_DECLARE_START.match(line):
            continue
        declare = VBA_DECLARE.match(line)
        if not declare:
            report.problem(number, "cannot read this Declare statement")
            continue
        frame = next((f for f in reversed(stack) if f[0].lower() == "vba7"), None)
        if frame is None or frame[1] == "elseif":
            branch = None
        else:
            branch = "vba7" if frame[1] == "if" else "legacy"
        ptrsafe = declare.group("ptrsafe") is not None
        uses_longptr = re.search(r"\bLong(Ptr|Long)\b", line, re.I) is not None
        if branch == "vba7" and not ptrsafe:
            report.problem(number, f"Declare of {declare.group('name')} under #If VBA7 lacks PtrSafe, "
                                   "which 64-bit Office requires")
        if branch == "legacy" and (ptrsafe or uses_longptr):
            report.problem(number, f"Declare of {declare.group('name')} under #Else uses PtrSafe or LongPtr, "
                                   "which VB6 and VBA6 do not know")
        if not is_tessora_library(declare.group("lib")):
            vba_helpers.check_helper(report, number, declare, branch)
            continue
        entry = declare.group("alias") or declare.group("name")
        if branch is None:
            report.problem(number, f"declares {entry} outside the #If VBA7 and #Else branches")
        if entry not in EXPORTS:
            report.problem(number, f"declares '{entry}' from {declare.group('lib')}, which is not one of its "
                                   f"exports ({listing(EXPORTS)}); names are case-sensitive")
        elif branch:
            branches[branch].add(entry)
        ret = (declare.group("ret") or "").lower()
        if declare.group("kind").lower() != "function":
            report.problem(number, f"declares {entry} as a Sub; it returns a pointer")
        elif ret == "string" or declare.group("suffix") == "$":
            report.problem(number, f"declares the result of {entry} As String: VBA would take the library's "
                                   "buffer for a string of its own and free it; declare it As LongPtr "
                                   "(As Long under #Else) and copy")
        elif branch == "vba7" and ret != "longptr":
            report.problem(number, f"declares the result of {entry} as {declare.group('ret') or 'Variant'} "
                                   "under #If VBA7; it is a pointer: As LongPtr")
        elif branch == "legacy" and ret != "long":
            report.problem(number, f"declares the result of {entry} as {declare.group('ret') or 'Variant'} "
                                   "under #Else; it is a 32-bit pointer there: As Long")
        if declare.group("cdecl"):
            report.problem(number, f"declares {entry} CDecl; the 32-bit DLL is stdcall")
        params = [p for p in (declare.group("params") or "").split(",") if p.strip()]
        if len(params) != 1:
            report.problem(number, f"declares {entry} with {len(params)} parameters; it takes one")
    if stack:
        report.problem(None, "leaves an #If without #End If")
    if not found_vba7:
        report.problem(None, "has no #If VBA7 Then ... #Else ... #End If around its Declares")
    for branch, label in (("vba7", "under #If VBA7 (PtrSafe, LongPtr)"), ("legacy", "under #Else (Long)")):
        missing = set(EXPORTS) - branches[branch]
        if missing:
            report.problem(None, f"declares {listing(branches[branch])} {label} but not {listing(missing)}")
        else:
            report.note(f"declares all four {label}")
    check_names(report, source)
    vba_helpers.check_decoded_count(report, source)
    vba_helpers.check_module(report, source)
    check_rule(report, source, VBA_RULE,
               lambda p: f"'Select Case k Mod {p}' / 'Case {', '.join(map(str, sorted(COMPLETING_REMAINDERS[p])))}: "
                         f"Name = True' / 'End Select'")


# --- AutoHotkey --------------------------------------------------------------

AHK_RULE = re.compile(
    r"switch\s+Mod\(\s*\w+\s*,\s*(?P<period>\d+)\s*\)\s*\{\s*"
    r"case\s+(?P<set>\d+(?:\s*,\s*\d+)*)\s*:\s*return\s+true\s*\}",
    re.I)


def call_arguments(source, open_paren):
    """(start, end) of each top-level argument of the call whose ( is at open_paren."""
    bare = source.bare
    depth, start, spans = 0, open_paren + 1, []
    for i in range(open_paren, len(bare)):
        c = bare[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                spans.append((start, i))
                break
        elif c == "," and depth == 1:
            spans.append((start, i))
            start = i + 1
    return [(s, e) for s, e in spans if source.code[s:e].strip() or len(spans) > 1]


def literal_value(source, start, end):
    """The value of the argument code[start:end] if it is one string literal."""
    piece = source.bare[start:end]
    stripped = piece.strip()
    if len(stripped) >= 2 and stripped[0] in "\"'" and stripped[-1] == stripped[0] \
            and set(stripped[1:-1]) <= {"_"}:
        return source.literal_at.get(start + piece.index(stripped[0]))
    return None


def ahk_looked_up(source, start, end):
    """The names an argument of GetProcAddress can hold, or None if unknown.

    A literal is itself; the variable of `for v in [...]` (or of a for loop
    over a variable assigned such an array) holds the literals of the array.
    """
    value = literal_value(source, start, end)
    if value is not None:
        return [value]
    variable = source.code[start:end].strip()
    if not IDENTIFIER.fullmatch(variable):
        return None
    loop = re.search(r"\bfor\s+(?:\w+\s*,\s*)?" + variable + r"\s+in\s+(\[|\w+)", source.bare[:start], re.I)
    if loop is None:
        return None
    if loop.group(1) == "[":
        array = loop.start(1)
    else:
        assigned = re.search(r"\b" + loop.group(1) + r"\s*:=\s*\[", source.bare)
        if assigned is None:
            return None
        array = assigned.end() - 1
    close = array
    depth = 0
    for close in range(array, len(source.bare)):
        depth += source.bare[close] == "["
        depth -= source.bare[close] == "]"
        if depth == 0:
            break
    return [value for offset, value in source.literals if array < offset < close]


def check_autohotkey(report, path):
    text = read_text(path, "utf-8-sig")
    source = lex_autohotkey(text)
    if not re.search(r"^\s*#Requires\s+AutoHotkey\s+v2", source.code, re.M | re.I):
        report.problem(1, "has no '#Requires AutoHotkey v2.0'")
    resolved = set()        # names looked up with GetProcAddress or called as Tessora\Name
    library_calls = 0
    for match in re.finditer(r"\bDllCall\s*\(", source.bare, re.I):
        number = source.line(match.start())
        args = call_arguments(source, match.end() - 1)
        if not args:
            continue
        function = literal_value(source, *args[0])
        if function is not None:
            qualified = re.fullmatch(r"(?i)(?:(?P<dll>[^\\]*)\\)?(?P<name>\w+)", function)
            if qualified and qualified.group("dll") and is_tessora_library(qualified.group("dll")):
                name = qualified.group("name")
                if name not in EXPORTS:
                    report.problem(number, f"calls '{name}' in {qualified.group('dll')}, which is not one of its "
                                           f"exports ({listing(EXPORTS)}); names are case-sensitive")
                resolved.add(name)
            elif qualified and qualified.group("name").lower() == "getprocaddress":
                for i in range(1, len(args) - 1, 2):
                    if (literal_value(source, *args[i]) or "").lower() == "astr":
                        names = ahk_looked_up(source, *args[i + 1])
                        if names is None:
                            report.problem(number, "looks up a name with GetProcAddress that this check cannot "
                                                   "follow: pass a literal, or the variable of a for loop over an "
                                                   "array of literals")
                            continue
                        for name in names:
                            if name not in EXPORTS:
                                report.problem(number, f"looks up '{name}' with GetProcAddress, which is not one "
                                                       f"of the exports ({listing(EXPORTS)}); names are "
                                                       "case-sensitive")
                            resolved.add(name)
                continue
            else:
                continue    # a system function, by name
        # A call through an address, or a name in Tessora.dll: one of the
        # library's functions (this module takes no other addresses).
        library_calls += 1
        rest = args[1:]
        if len(rest) % 2 == 0:
            report.problem(number, "calls a library function without a return type: DllCall would take Int, "
                                   "which cuts a 64-bit pointer; give \"Ptr\"")
            types = [literal_value(source, *rest[i]) for i in range(0, len(rest), 2)]
            returns = None
        else:
            types = [literal_value(source, *rest[i]) for i in range(0, len(rest) - 1, 2)]
            returns = literal_value(source, *rest[-1])
        if returns is not None:
            words = returns.lower().split()
            if any(w in ("astr", "str", "wstr") or w.endswith("str") for w in words):
                report.problem(number, f"declares the result of a library function as \"{returns}\": AutoHotkey "
                                       "would read it as text of its own; return \"Ptr\" and copy")
            elif "cdecl" in words:
                report.problem(number, f"calls a library function \"{returns}\"; the 32-bit DLL is stdcall")
            elif words != ["ptr"] and words != ["uptr"]:
                report.problem(number, f"calls a library function returning \"{returns}\"; it returns a "
                                       "pointer: \"Ptr\"")
        if len(types) != 1:
            report.problem(number, f"calls a library function with {len(types)} arguments; it takes one")
        for kind in types:
            if kind is not None and kind.lower() in ("str", "wstr"):
                report.problem(number, f"passes the argument of a library function as \"{kind}\" (UTF-16); "
                                       "the library reads 8-bit text: \"Ptr\" to bytes, or \"AStr\"")
    check_all_named(report, resolved, "looks up")
    unresolved = {value for _, value in source.literals if value in EXPORTS} - resolved
    if unresolved:
        report.problem(None, f"names {listing(unresolved)} but never looks it up with GetProcAddress")
    if library_calls == 0:
        report.problem(None, "calls no library function through DllCall")
    elif not report.problems:
        report.note(f"looks up {listing(resolved)}; {library_calls} DllCall(s) of the library, "
                    "each passing and returning \"Ptr\"")
    check_names(report, source)
    check_rule(report, source, AHK_RULE,
               lambda p: f"'switch Mod(k, {p}) {{ case {', '.join(map(str, sorted(COMPLETING_REMAINDERS[p])))}: "
                         "return true }'")


# --- C# ----------------------------------------------------------------------

CS_IMPORT = re.compile(
    r"\[\s*(?:[\w.]+\.)?(?P<kind>DllImport|LibraryImport)(?:Attribute)?\s*\((?P<args>[^\]]*)\)\s*\]")
CS_METHOD = re.compile(
    r"""(?P<attrs>(?:\s*\[[^\]]*\])*)\s*
        (?P<mods>(?:(?:public|private|internal|protected|static|extern|unsafe|partial|new)\s+)+)
        (?P<ret>[\w.]+(?:\s*<[^>]*>)?(?:\s*\[\s*\])?\s*\**)\s*
        (?P<name>\w+)\s*\(""",
    re.X)
CS_STRING_TYPES = {"string", "String", "System.String", "StringBuilder", "System.Text.StringBuilder"}


def check_csharp(report, path):
    text = read_text(path, "utf-8-sig")
    source = lex_csharp(text)
    constants = {m.group(1): m.group(2) for m in
                 re.finditer(r'\bconst\s+string\s+(\w+)\s*=\s*"([^"]*)"', source.code)}
    named = set()
    for match in CS_IMPORT.finditer(source.code):
        number = source.line(match.start())
        args = match.group("args")
        first = args.split(",")[0].strip()
        library = first[1:-1] if first.startswith('"') else constants.get(first.split(".")[-1])
        if library is None:
            report.problem(number, f"cannot tell which library {match.group('kind')}({first}) names")
            continue
        if not is_tessora_library(library):
            continue
        method = CS_METHOD.match(source.code, match.end())
        if not method:
            report.problem(number, f"cannot read the method that {match.group('kind')}(\"{library}\") declares")
            continue
        number = source.line(method.start("name"))
        entry = method.group("name")
        entry_point = re.search(r"\bEntryPoint\s*=\s*(\"[^\"]*\"|[^,)]+)", args)
        if entry_point:
            value = entry_point.group(1).strip()
            if not value.startswith('"'):
                report.problem(number, f"gives EntryPoint as {value}; write it as a string literal")
                continue
            entry = value[1:-1]
        if entry not in EXPORTS:
            report.problem(number, f"declares '{entry}' from {library}, which is not one of its exports "
                                   f"({listing(EXPORTS)}); names are case-sensitive")
        named.add(entry)
        ret = re.sub(r"\s+", "", method.group("ret"))
        if ret in CS_STRING_TYPES or re.search(r"\[\s*return\s*:\s*MarshalAs", method.group("attrs")):
            report.problem(number, f"declares the result of {entry} as {ret}: the marshaller would free the "
                                   "library's buffer after copying it; return IntPtr and copy")
        if re.search(r"CallingConvention\s*\.\s*(Cdecl|ThisCall|FastCall)", args):
            report.problem(number, f"declares {entry} with a calling convention other than the 32-bit DLL's "
                                   "stdcall (Winapi, the default, is right everywhere)")
        if "extern" not in method.group("mods").split() and match.group("kind") == "DllImport":
            report.problem(number, f"declares {entry} with DllImport but not extern")
    for match in re.finditer(r"\b(?:GetExport|TryGetExport|GetProcAddress|dlsym)\s*\(\s*[^,()]+,\s*\"([^\"]*)\"",
                             source.code):
        name = match.group(1)
        if name not in EXPORTS:
            report.problem(source.line(match.start()), f"looks up '{name}', which is not one of the exports "
                                                       f"({listing(EXPORTS)}); names are case-sensitive")
        named.add(name)
    for match in re.finditer(r"UnmanagedFunctionPointer[^\]]*\]\s*(?:\[[^\]]*\]\s*)*"
                             r"(?:(?:public|private|internal|protected)\s+)*delegate\s+([\w.]+)\s+(\w+)",
                             source.code):
        if match.group(1) in CS_STRING_TYPES:
            report.problem(source.line(match.start(1)), f"declares the delegate {match.group(2)} for the library's "
                                                        f"functions returning {match.group(1)}; return IntPtr")
    check_all_named(report, named, "declares")
    if not set(EXPORTS) - named:
        report.note("declares all four, none returning a string")
    check_names(report, source)


# --- Python ------------------------------------------------------------------

PY_STRING_TYPES = {"c_char_p", "c_wchar_p"}


def final_name(node):
    if isinstance(node, ast.Name):
        return node.id
    if isinstance(node, ast.Attribute):
        return node.attr
    return None


def check_python(report, path):
    text = read_text(path, "utf-8")
    try:
        tree = ast.parse(text, filename=path)
    except SyntaxError as error:
        report.problem(error.lineno, f"is not valid Python: {error.msg}")
        return
    named = set()
    extra = []
    for node in ast.walk(tree):
        line = getattr(node, "lineno", None)
        if isinstance(node, ast.Constant) and isinstance(node.value, str):
            if node.value in EXPORTS:
                named.add(node.value)
            elif IDENTIFIER.fullmatch(node.value):
                extra.append((line, node.value, True))
        elif isinstance(node, ast.Attribute):
            if node.attr in EXPORTS:
                named.add(node.attr)
            else:
                # Attributes of a ctypes library are look-ups by name.
                extra.append((line, node.attr, node.attr.lower().startswith("getbase")))
        elif isinstance(node, ast.Name):
            extra.append((line, node.id, False))
        elif isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
            extra.append((line, node.name, False))
        elif isinstance(node, ast.arg):
            extra.append((line, node.arg, False))
        # restype: f.restype = c_char_p, setattr(f, "restype", c_char_p),
        # CFUNCTYPE(c_char_p, ...).
        if isinstance(node, (ast.Assign, ast.AnnAssign)):
            targets = node.targets if isinstance(node, ast.Assign) else [node.target]
            if node.value is not None and final_name(node.value) in PY_STRING_TYPES and \
                    any(isinstance(t, ast.Attribute) and t.attr == "restype" for t in targets):
                report.problem(line, f"sets restype to {final_name(node.value)}: the result is the library's "
                                     "buffer; use c_void_p and copy it with string_at")
        if isinstance(node, ast.Call):
            called = final_name(node.func)
            if called == "setattr" and len(node.args) == 3 and isinstance(node.args[1], ast.Constant) \
                    and node.args[1].value == "restype" and final_name(node.args[2]) in PY_STRING_TYPES:
                report.problem(line, f"sets restype to {final_name(node.args[2])}: use c_void_p and copy")
            if called in ("CFUNCTYPE", "WINFUNCTYPE", "PYFUNCTYPE") and node.args \
                    and final_name(node.args[0]) in PY_STRING_TYPES:
                report.problem(line, f"makes a function type returning {final_name(node.args[0])}: use c_void_p")
    resolved = python_looked_up(tree)
    for line, name in sorted(resolved, key=lambda r: (r[0] or 0, r[1])):
        if name not in EXPORTS:
            report.problem(line, f"looks up '{name}' in the library, which is not one of its exports "
                                 f"({listing(EXPORTS)}); names are case-sensitive")
    resolved_names = {name for _, name in resolved}
    check_all_named(report, resolved_names, "looks up")
    unresolved = named - resolved_names
    if unresolved:
        report.problem(None, f"names {listing(unresolved)} but never looks it up in the library "
                             "(getattr over a tuple of names, lib.Name or lib[\"Name\"])")
    if not report.problems:
        report.note("looks up all four, no string restype")
    # Names come from the code alone, never from comments.
    code = Source(text, text, blank_python_strings(text), [])
    check_names(report, code, extra)


def looks_like(value):
    return isinstance(value, str) and value.lower().startswith("getbase")


def python_looked_up(tree):
    """(line, name) of each name the module looks up in a library.

    getattr(lib, "Name"), lib.Name and lib["Name"] for names that start with
    "GetBase" (in any case), and getattr(lib, name) inside `for name in X`,
    where X is a tuple or list of strings or a module-level name bound to one.
    """
    tuples = {}
    for node in tree.body:
        if isinstance(node, ast.Assign) and isinstance(node.value, (ast.Tuple, ast.List)) and \
                all(isinstance(e, ast.Constant) and isinstance(e.value, str) for e in node.value.elts):
            for target in node.targets:
                if isinstance(target, ast.Name):
                    tuples[target.id] = [(e.lineno, e.value) for e in node.value.elts]
    found = set()
    for node in ast.walk(tree):
        if isinstance(node, ast.For) and isinstance(node.target, ast.Name):
            if isinstance(node.iter, (ast.Tuple, ast.List)):
                names = [(e.lineno, e.value) for e in node.iter.elts
                         if isinstance(e, ast.Constant) and isinstance(e.value, str)]
            elif isinstance(node.iter, ast.Name):
                names = tuples.get(node.iter.id, [])
            else:
                names = []
            for inner in ast.walk(node):
                if isinstance(inner, ast.Call) and final_name(inner.func) == "getattr" and \
                        len(inner.args) >= 2 and isinstance(inner.args[1], ast.Name) and \
                        inner.args[1].id == node.target.id:
                    found.update(names)
        if isinstance(node, ast.Call) and final_name(node.func) == "getattr" and len(node.args) >= 2 and \
                isinstance(node.args[1], ast.Constant) and looks_like(node.args[1].value):
            found.add((node.lineno, node.args[1].value))
        if isinstance(node, ast.Attribute) and looks_like(node.attr):
            found.add((node.lineno, node.attr))
        if isinstance(node, ast.Subscript):
            key = node.slice
            if isinstance(key, ast.Constant) and looks_like(key.value):
                found.add((node.lineno, key.value))
    return found


def blank_python_strings(text):
    """text with comments and string literals blanked (names come from the tree)."""
    chars = list(text)
    starts = [0] + [m.end() for m in re.finditer("\n", text)]
    for token in tokenize.generate_tokens(io.StringIO(text).readline):
        if token.type in (tokenize.STRING, tokenize.COMMENT) or \
                getattr(tokenize, "FSTRING_MIDDLE", None) == token.type:
            (sr, sc), (er, ec) = token.start, token.end
            for i in range(starts[sr - 1] + sc, starts[er - 1] + ec):
                if chars[i] != "\n":
                    chars[i] = " "
    return "".join(chars)


# --- PowerShell --------------------------------------------------------------

PS_OWN_DECLARATIONS = re.compile(
    r"\b(DllImport|LibraryImport|extern|GetProcAddress|NativeLibrary|GetDelegateForFunctionPointer)\b"
    r"|-MemberDefinition\b",
    re.I)


def check_powershell(report, path):
    text = read_text(path, "utf-8-sig")
    source = lex_powershell(text)
    for match in PS_OWN_DECLARATIONS.finditer(source.code):
        report.problem(source.line(match.start()),
                       f"declares native functions of its own ({match.group()}); the PowerShell module "
                       "reaches the library only through the class in Tessora.cs")
    if not re.search(r"Tessora\.cs\b", source.code):
        report.problem(None, "does not load Tessora.cs (Add-Type), the class it calls the library through")
    else:
        report.note("goes through Tessora.cs, declares nothing of its own")
    check_names(report, source)
    powershell_inputs.check_inputs(report, source)
    helped = powershell_help.check_help(report, source)
    if helped:
        report.note("help blocks of " + ", ".join(helped) + " and of the file")


# --- The modules -------------------------------------------------------------

MODULES = {
    "Tessora.bas": check_vba,
    "Tessora.ahk": check_autohotkey,
    "Tessora.ps1": check_powershell,
    "Tessora.cs": check_csharp,
    "tessora.py": check_python,
}


def check(hosts):
    """The reports of every module in the folder hosts, and the folder's own."""
    folder = Report("")
    reports = []
    present = set()
    for root, dirs, files in os.walk(hosts):
        for name in files:
            relative = os.path.relpath(os.path.join(root, name), hosts).replace(os.sep, "/")
            if IGNORED.search(relative):
                continue
            present.add(relative)
            if relative not in MODULES:
                folder.problems.append(f"hosts/{relative}: not one of the modules this check reads "
                                       f"({listing(MODULES)}); add a reader for it to check_declarations.py")
    for name, reader in MODULES.items():
        if name not in present:
            folder.problems.append(f"hosts/{name}: missing")
            continue
        report = Report(name)
        try:
            reader(report, os.path.join(hosts, name))
        except (OSError, UnicodeDecodeError, tokenize.TokenError) as error:
            report.problem(None, f"cannot be read: {error}")
        reports.append(report)
    return folder, reports


def main(argv):
    if len(argv) != 2:
        print("usage: check_declarations.py HOSTS_DIR", file=sys.stderr)
        return 2
    folder, reports = check(argv[1])
    problems = list(folder.problems)
    for report in reports:
        if report.problems:
            print(f"hosts/{report.name}: {len(report.problems)} problem(s)")
        else:
            print(f"hosts/{report.name}: ok" + "".join(f"\n  {n}" for n in report.notes))
        problems += report.problems
    for problem in problems:
        print(f"FAIL {problem}")
    checked = len(reports)
    print(f"{checked} of {len(MODULES)} modules read, {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
