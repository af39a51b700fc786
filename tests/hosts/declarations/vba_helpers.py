"""Checks of hosts/Tessora.bas that check_declarations.py runs beside its own:

- the Windows functions the module declares (kernel32's LoadLibraryW,
  RtlMoveMemory and the rest) take and return what Windows defines: under
  #If VBA7 every pointer, handle and SIZE_T is LongPtr and every 32-bit
  int, UINT and DWORD is Long; under #Else all of them are Long;
- the module hands its decoded-length count the number of symbols: the
  upper bound of the zero-terminated array the decoder is given, and counts
  (symbols - k + period - 1) \\ period of each remainder k;
- the Windows functions that take a path are the W ones, handed StrPtr(...),
  and every handle CreateFileW returns is kept in a LongPtr;
- the encoders' zero-group path, the decoders' refusal of non-ASCII text,
  the write of a decoded file, the line arithmetic of the wrapped encoders
  and the white space, hyphens and base64url characters the decoders drop
  or swap on request keep the statements their correctness rests on (each
  rule below says why), since no VBA runs here to show it.
"""
import re

# Each function's parameters in order, then its result (None: returns nothing):
#   ptr   a pointer or handle (LPCWSTR, LPVOID, HMODULE), passed ByVal
#   size  a SIZE_T: pointer-sized, so LongPtr too, though it counts bytes
#   int   int, UINT or DWORD: 32 bits in 64-bit Windows as well
#   any   a buffer passed ByRef As Any (VBA passes its address)
#   out32 the address of a DWORD the function writes: ByRef As Long
#   out64 the address of a LARGE_INTEGER it writes: ByRef As Currency, the
#         one 8-byte integer-like type 32-bit VBA has (it reads as count / 10000)
WINDOWS_SIGNATURES = {
    "LoadLibraryW": (("ptr",), "ptr"),                  # LPCWSTR -> HMODULE
    "GetModuleHandleW": (("ptr",), "ptr"),              # LPCWSTR -> HMODULE
    "GetFullPathNameW": (("ptr", "int", "ptr", "ptr"), "int"),  # LPCWSTR, DWORD, LPWSTR, LPWSTR* -> DWORD
    "lstrlenA": (("ptr",), "int"),                      # LPCSTR -> int
    "RtlMoveMemory": (("any", "ptr", "size"), None),    # VOID*, const VOID*, SIZE_T
    "WideCharToMultiByte": (("int", "int", "ptr", "int", "ptr", "int", "ptr", "ptr"), "int"),
    "MultiByteToWideChar": (("int", "int", "ptr", "int", "ptr", "int"), "int"),
    # LPCWSTR, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE -> HANDLE
    "CreateFileW": (("ptr", "int", "int", "ptr", "int", "int", "ptr"), "ptr"),
    "GetFileSizeEx": (("ptr", "out64"), "int"),         # HANDLE, PLARGE_INTEGER -> BOOL
    "ReadFile": (("ptr", "ptr", "int", "out32", "ptr"), "int"),   # HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED
    "WriteFile": (("ptr", "ptr", "int", "out32", "ptr"), "int"),
    "FlushFileBuffers": (("ptr",), "int"),              # HANDLE -> BOOL
    "CloseHandle": (("ptr",), "int"),
    "MoveFileExW": (("ptr", "ptr", "int"), "int"),      # LPCWSTR, LPCWSTR, DWORD -> BOOL
    "DeleteFileW": (("ptr",), "int"),                   # LPCWSTR -> BOOL
}

# The functions above that take paths, and the indices (from 0) of those
# parameters: always the W function, handed StrPtr of a String, which takes
# any name; the A one would take the name through the ANSI code page.
PATH_PARAMETERS = {"LoadLibraryW": (0,), "GetModuleHandleW": (0,), "GetFullPathNameW": (0,),
                   "CreateFileW": (0,), "MoveFileExW": (0, 1), "DeleteFileW": (0,)}

KIND_NAMES = {"ptr": "a pointer", "size": "a SIZE_T", "int": "a 32-bit integer", "any": "a buffer",
              "out32": "the address of a DWORD it writes", "out64": "the address of a LARGE_INTEGER it writes"}
OUT_TYPES = {"out32": "Long", "out64": "Currency"}

VBA_PARAMETER = re.compile(
    r"^\s*(?:Optional\s+)?(?:(?P<pass>ByVal|ByRef)\s+)?(?P<name>\w+)(?P<array>\s*\(\s*\))?"
    r"(?:\s+As\s+(?P<type>\w+))?\s*$", re.I)


def expected_type(kind, branch):
    """The VBA type a value of kind takes in branch ("vba7" or "legacy")."""
    if kind in ("ptr", "size"):
        return "LongPtr" if branch == "vba7" else "Long"
    return "Long"


def check_helper(report, number, declare, branch):
    """Checks one Declare of a Windows function against WINDOWS_SIGNATURES."""
    entry = declare.group("alias") or declare.group("name")
    if entry.endswith("A") and entry[:-1] + "W" in PATH_PARAMETERS:
        report.problem(number, f"declares {entry}, which takes its path in the ANSI code page; declare "
                               f"{entry[:-1]}W and hand it StrPtr(path), which takes any name")
        return
    if entry not in WINDOWS_SIGNATURES:
        report.problem(number, f"declares {entry} from {declare.group('lib')}, whose parameters this check does "
                               "not know; add it to WINDOWS_SIGNATURES in vba_helpers.py")
        return
    if branch is None:
        return
    label = "under #If VBA7" if branch == "vba7" else "under #Else"
    kinds, result = WINDOWS_SIGNATURES[entry]
    params = [p for p in (declare.group("params") or "").split(",") if p.strip()]
    if len(params) != len(kinds):
        report.problem(number, f"declares {entry} with {len(params)} parameters; Windows defines {len(kinds)}")
        return
    for position, (text, kind) in enumerate(zip(params, kinds), 1):
        param = VBA_PARAMETER.match(text)
        if not param:
            report.problem(number, f"cannot read parameter {position} of {entry}: {text.strip()}")
            continue
        by_ref = (param.group("pass") or "ByRef").lower() == "byref"
        name, declared = param.group("name"), param.group("type") or "Variant"
        if kind in OUT_TYPES:
            if not by_ref or declared.lower() != OUT_TYPES[kind].lower():
                report.problem(number, f"passes {name} of {entry} {'ByRef' if by_ref else 'ByVal'} As {declared} "
                                       f"{label}; it is {KIND_NAMES[kind]}: ByRef As {OUT_TYPES[kind]}")
            continue
        if kind == "any":
            if not by_ref and declared.lower() != expected_type("ptr", branch).lower():
                report.problem(number, f"passes {name} of {entry} ByVal As {declared} {label}; it is the "
                                       f"address of a buffer: ByRef As Any, or ByVal As {expected_type('ptr', branch)}")
            continue
        if by_ref:
            report.problem(number, f"passes {name} of {entry} ByRef {label}, that is its address; Windows takes "
                                   f"{KIND_NAMES[kind]} there: ByVal As {expected_type(kind, branch)}")
        elif declared.lower() != expected_type(kind, branch).lower():
            report.problem(number, f"declares {name} of {entry} As {declared} {label}; it is {KIND_NAMES[kind]}: "
                                   f"As {expected_type(kind, branch)}")
    is_function = declare.group("kind").lower() == "function"
    if result is None and is_function:
        report.problem(number, f"declares {entry} as a Function; it returns nothing: a Sub")
    elif result is not None and not is_function:
        report.problem(number, f"declares {entry} as a Sub; it returns {KIND_NAMES[result]}")
    elif result is not None:
        declared = declare.group("ret") or "Variant"
        if declared.lower() != expected_type(result, branch).lower():
            report.problem(number, f"declares the result of {entry} As {declared} {label}; it is "
                                   f"{KIND_NAMES[result]}: As {expected_type(result, branch)}")


# count = DecodedLength(argument, UBound(argument), period)
LENGTH_CALL = re.compile(r"\bDecodedLength\s*\(\s*(?P<array>\w+)\s*,\s*(?P<count>[^,\n]+?)\s*,\s*\w+\s*\)", re.I)
LENGTH_FUNCTION = re.compile(
    r"\bFunction\s+DecodedLength\s*\(\s*(?:ByRef\s+)?\w+\s*\(\s*\)\s*As\s+Byte\s*,\s*ByVal\s+(?P<symbols>\w+)\s+"
    r"As\s+Long\s*,\s*ByVal\s+(?P<period>\w+)\s+As\s+Long\s*\)\s*As\s+Long(?P<body>.*?)\bEnd\s+Function\b",
    re.I | re.S)


def check_decoded_count(report, source):
    """The count of symbols the module hands its decoded-length rule, and the rule's sums."""
    calls = list(LENGTH_CALL.finditer(source.code))
    if not calls:
        report.problem(None, "cannot find the call DecodedLength(argument, UBound(argument), period)")
    for call in calls:
        array = call.group("array")
        count = re.sub(r"\s+", "", call.group("count"))
        if count.lower() != f"ubound({array})".lower():
            report.problem(source.line(call.start()),
                           f"hands DecodedLength {call.group('count').strip()} symbols; {array} holds the symbols "
                           f"from index 0 and then the zero that ends them, so there are UBound({array})")
        for decoder in ("GetBase32Decode", "GetBase64Decode"):
            handed = re.compile(rf"\b{decoder}\s*\(\s*VarPtr\s*\(\s*{re.escape(array)}\s*\(\s*0\s*\)", re.I)
            if not handed.search(source.code):
                report.problem(source.line(call.start()),
                               f"counts the symbols of {array}, which is not the array handed to {decoder}")
    function = LENGTH_FUNCTION.search(source.code)
    if not function:
        report.problem(None, "cannot find Function DecodedLength(argument() As Byte, ByVal symbols As Long, "
                             "ByVal period As Long) As Long")
        return
    symbols, period = (re.escape(function.group(n)) for n in ("symbols", "period"))
    body, start = function.group("body"), function.start("body")
    share = re.compile(rf"\(\s*{symbols}\s*-\s*(?P<k>\w+)\s*\+\s*{period}\s*-\s*1\s*\)\s*\\\s*{period}\b", re.I)
    if not share.search(body):
        report.problem(source.line(start),
                       f"DecodedLength does not count ({function.group('symbols')} - k + {function.group('period')} "
                       f"- 1) \\ {function.group('period')} symbols of each remainder k: the symbols at indices 0 "
                       f"to {function.group('symbols')} - 1 whose index leaves k")
    padding = re.compile(rf"\bFor\s+\w+\s*=\s*0\s+To\s+{symbols}\s*-\s*1\s*$", re.I | re.M)
    if not padding.search(body):
        report.problem(source.line(start),
                       f"DecodedLength does not look for \"=\" at indices 0 To {function.group('symbols')} - 1")
    if not report.problems:
        report.note(f"decoded length: the decoders' argument holds UBound(argument) symbols, "
                    f"({function.group('symbols')} - k + {function.group('period')} - 1) \\ "
                    f"{function.group('period')} of them with remainder k")


# --- Calls, procedures and the rules they keep -------------------------------------

PROCEDURE = re.compile(r"^[ \t]*(?:(?:Private|Public|Friend)[ \t]+)?(?P<kind>Function|Sub)[ \t]+(?P<name>\w+)"
                       r"(?P<body>.*?)^[ \t]*End[ \t]+(?P=kind)\b", re.I | re.M | re.S)


def procedures(source):
    """{name: (offset of the body, body)} of each Function and Sub."""
    return {m.group("name"): (m.start("body"), m.group("body")) for m in PROCEDURE.finditer(source.code)}


def call_arguments(text, open_paren):
    """The arguments of the call whose "(" is at text[open_paren], split at its top-level commas."""
    depth, start, arguments = 0, open_paren + 1, []
    for i in range(open_paren, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                arguments.append(text[start:i].strip())
                return arguments
        elif text[i] == "," and depth == 1:
            arguments.append(text[start:i].strip())
            start = i + 1
    return arguments


def calls(code, name):
    """(offset, arguments) of each call of name in code, in order: name(...) in
    an expression, and the statement form without parentheses (name a, b);
    Declares left out."""
    found = []
    for m in re.finditer(rf"\b{name}\s*\(", code):
        line_start = code.rfind("\n", 0, m.start()) + 1
        if re.match(r"\s*(?:(?:Public|Private|Friend)\s+)?Declare\b", code[line_start:m.start()], re.I):
            continue
        found.append((m.start(), call_arguments(code, m.end() - 1)))
    for m in re.finditer(rf"^[ \t]*(?:Call[ \t]+)?{name}[ \t]+(?P<rest>[^\n=(][^\n]*)$", code, re.I | re.M):
        found.append((m.start("rest") - len(name) - 1, call_arguments(f"({m.group('rest')})", 0)))
    return sorted(found)


def check_paths_and_handles(report, source):
    """Every path handed to a W function is StrPtr(...); every CreateFileW handle is a LongPtr."""
    for name, positions in PATH_PARAMETERS.items():
        for offset, arguments in calls(source.code, name):
            for position in positions:
                if position < len(arguments) and not re.fullmatch(r"StrPtr\s*\(.*\)", arguments[position], re.I | re.S):
                    report.problem(source.line(offset),
                                   f"hands {name} {arguments[position]} as its path; hand it StrPtr(path), the "
                                   "address of the String's UTF-16 characters")
    for body_offset, body in procedures(source).values():
        for m in re.finditer(r"\b(?P<handle>\w+)\s*=\s*CreateFileW\s*\(", body):
            declared = re.search(rf"\bDim\b[^\n]*?\b{m.group('handle')}\s+As\s+(?P<type>\w+)", body, re.I)
            if not declared or declared.group("type").lower() != "longptr":
                what = f"As {declared.group('type')}" if declared else "undeclared"
                report.problem(source.line(body_offset + m.start()),
                               f"keeps the handle CreateFileW returns in {m.group('handle')} ({what}); a handle "
                               "is pointer-sized in 64-bit Office: Dim it As LongPtr")


def statement(pattern):
    """A regex for one statement, a line of its own: any run of blanks where pattern has a space."""
    return re.compile(r"^[ \t]*" + pattern.replace(" ", r"[ \t]+") + r"[ \t]*$", re.I | re.M)


# (procedure, statement, why): each statement must appear in its procedure,
# blanks aside. They are the lines whose change would give wrong text for a
# group that holds a zero, or a wrong decoding, while the module still parses.
RULES = (
    ("Encode", r"width = 5", "a Base32 group is 5 bytes"),
    ("Encode", r"symbols = 8", "a Base32 group is 8 characters"),
    ("Encode", r"width = 3", "a Base64 group is 3 bytes"),
    ("Encode", r"symbols = 4", "a Base64 group is 4 characters"),
    ("Encode", r"found = lstrlenA\(VarPtr\(argument\(0\)\)\)",
     "the search for the first zero starts at the first byte"),
    ("Encode", r"groupStart = found - found Mod width",
     "the group that holds the zero found starts at a multiple of the group size"),
    ("Encode", r"For i = groupStart To groupStart \+ length - 1",
     "every byte of the group, and only of it, is replaced for the library"),
    ("Encode", r"argument\(i\) = ZERO_STAND_IN", "the group's bytes are replaced by a byte the library reads past"),
    ("Encode", r"found = groupStart \+ length", "the search goes on from the end of the group"),
    ("Encode", r"If found < count Then found = found \+ lstrlenA\(VarPtr\(argument\(found\)\)\)",
     "lstrlenA counts from where it starts, so its count is added to that offset"),
    ("Encode", r"texts\(groups\) = GroupText\(codec, argument, groupStart, length\)",
     "a group's characters are made from its bytes before they are replaced"),
    ("Encode", r"Mid\$?\(text, \(starts\(i\) \\ width\) \* symbols \+ 1, symbols\) = texts\(i\)",
     "group g's characters start at g * symbols + 1 in the library's text"),
    ("GroupText", r"alphabet = BASE32_ALPHABET", "Base32 symbols come from the Base32 alphabet"),
    ("GroupText", r"bitsPerSymbol = 5", "a Base32 symbol holds 5 bits"),
    ("GroupText", r"alphabet = BASE64_ALPHABET", "Base64 symbols come from the Base64 alphabet"),
    ("GroupText", r"bitsPerSymbol = 6", "a Base64 symbol holds 6 bits"),
    ("GroupText", r"value = value \* 256 \+ argument\(i\)", "each byte adds 8 bits below those not yet written"),
    ("GroupText", r"text = text & Mid\$?\(alphabet, value \\ 2 \^ bits \+ 1, 1\)",
     "a symbol is the highest bitsPerSymbol bits not yet written"),
    ("GroupText", r'GroupText = Left\$?\(text & "========", symbols\)', "a short last group is padded with \"=\""),
    ("DecodeText", r"argument = Utf8Argument\(text\)",
     "decoder text is not passed through the ANSI code page, which changes with the machine"),
    ("DecodeText", r"If UBound\(argument\) <> Len\(text\) Then RejectNonAscii text, caller",
     "text whose UTF-8 form is longer than it holds a character that is not ASCII"),
    # Wrapped text: whole groups in each line, a line end after every one.
    ("RequireWholeGroups", r"If lineLength < symbols Or lineLength Mod symbols <> 0 Then",
     "a line holds whole groups of symbols, at least one"),
    ("Base32EncodeBytesWrapped", r'RequireWholeGroups lineLength, 8, "Base32EncodeBytesWrapped"',
     "a Base32 group is 8 characters"),
    ("Base64EncodeBytesWrapped", r'RequireWholeGroups lineLength, 4, "Base64EncodeBytesWrapped"',
     "a Base64 group is 4 characters"),
    ("WrapLines", r"If Len\(text\) = 0 Then Exit Function", "no data gives no lines, and no line end"),
    ("WrapLines", r"lines = \(Len\(text\) \+ lineLength - 1\) \\ lineLength",
     "the last line, shorter or not, is a line of its own: the count rounds up"),
    ("WrapLines", r"stride = lineLength \+ Len\(lineEnd\)", "each line but the last takes lineLength and its line end"),
    ("WrapLines", r"wrapped = Space\$?\(Len\(text\) \+ lines \* Len\(lineEnd\)\)",
     "the result holds every character and one line end per line"),
    ("WrapLines", r"Mid\$?\(wrapped, i \* stride \+ 1\) = Mid\$?\(text, i \* lineLength \+ 1, lineLength\) & lineEnd",
     "line i starts at i * stride + 1 and holds the characters from i * lineLength + 1, then its line end"),
    # White space, base64url and Base32 as people write it.
    ("WithoutWhiteSpace", r'text = Replace\$?\(text, vbCr, ""\)', "wrapped text holds CR"),
    ("WithoutWhiteSpace", r'text = Replace\$?\(text, vbLf, ""\)', "wrapped text holds LF"),
    ("WithoutWhiteSpace", r'text = Replace\$?\(text, vbTab, ""\)', "indented text holds tabs"),
    ("WithoutWhiteSpace", r'text = Replace\$?\(text, " ", ""\)', "indented and grouped text holds spaces"),
    ("Base32DecodeBytes", r"If ignoreWhiteSpace Then text = WithoutWhiteSpace\(text\)", "white space is skipped on request"),
    ("Base64DecodeBytes", r"If ignoreWhiteSpace Then text = WithoutWhiteSpace\(text\)", "white space is skipped on request"),
    ("Base32DecodeToFile", r"If ignoreWhiteSpace Then text = WithoutWhiteSpace\(text\)", "white space is skipped on request"),
    ("Base64DecodeToFile", r"If ignoreWhiteSpace Then text = WithoutWhiteSpace\(text\)", "white space is skipped on request"),
    ("Base32DecodeBytesRelaxed", r"text = UCase\$?\(WithoutWhiteSpace\(text\)\)",
     "typed Base32 is in lower case as often as not, and grouped with spaces"),
    ("Base32DecodeBytesRelaxed", r'text = Replace\$?\(text, "-", ""\)', "typed Base32 is grouped with hyphens too"),
    ("Base64UrlEncodeBytes", r'text = Replace\$?\(Replace\$?\(text, "\+", "-"\), "/", "_"\)',
     "base64url writes \"-\" for \"+\" and \"_\" for \"/\""),
    ("Base64UrlEncodeBytes", r'If Not pad Then text = Replace\$?\(text, "=", ""\)', "base64url leaves the padding out unless asked"),
    ("Base64UrlDecodeBytes", r'text = Replace\$?\(Replace\$?\(text, "-", "\+"\), "_", "/"\)',
     "the library reads \"+\" and \"/\" where base64url writes \"-\" and \"_\""),
)

ALPHABETS = {"BASE32_ALPHABET": "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567",
             "BASE64_ALPHABET": "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"}


def check_rules(report, source):
    """The statements of RULES, the alphabets, and a stand-in byte that is not zero."""
    found = procedures(source)
    for name, pattern, why in RULES:
        if name not in found:
            report.problem(None, f"has no procedure {name}")
            continue
        offset, body = found[name]
        if not statement(pattern).search(body):
            shown = re.sub(r"\\(.)", r"\1", pattern).replace("$?", "$")
            report.problem(source.line(offset), f"{name} does not hold the statement '{shown}': {why}")
    for name, expected in ALPHABETS.items():
        const = re.search(rf'\bConst\s+{name}\s+As\s+String\s*=\s*"(?P<value>[^"]*)"', source.code, re.I)
        if not const or const.group("value") != expected:
            report.problem(source.line(const.start()) if const else None, f"{name} is not the RFC 4648 alphabet {expected}")
    for name, group, mime in (("Base64EncodeBytesWrapped", 4, True), ("Base32EncodeBytesWrapped", 8, False)):
        signature = re.search(rf"\bFunction\s+{name}\s*\([^\n]*?\bOptional\s+ByVal\s+lineLength\s+As\s+Long\s*=\s*"
                              r"(?P<length>\d+)\s*,\s*Optional\s+ByVal\s+lineEnd\s+As\s+String\s*=\s*(?P<end>\w+)\s*\)",
                              source.code, re.I)
        if not signature:
            report.problem(None, f"cannot find Function {name}(data() As Byte, Optional ByVal lineLength As Long = "
                                 "..., Optional ByVal lineEnd As String = ...)")
            continue
        length, end = int(signature.group("length")), signature.group("end")
        if (mime and (length, end.lower()) != (76, "vbcrlf")) or length % group or length == 0:
            wanted = "MIME's 76 and vbCrLf" if mime else f"a positive multiple of {group}"
            report.problem(source.line(signature.start()), f"{name} defaults to lines of {length} ending in {end}; "
                                                           f"its default is {wanted}")
    stand_in = re.search(r"\bConst\s+ZERO_STAND_IN\s+As\s+Byte\s*=\s*(?P<value>\d+)", source.code, re.I)
    if not stand_in or int(stand_in.group("value")) == 0:
        report.problem(source.line(stand_in.start()) if stand_in else None,
                       "ZERO_STAND_IN is not a non-zero Byte constant; the library stops at a zero")


def check_file_write(report, source):
    """The procedure that calls WriteFile writes a new temporary file beside its target and moves it over."""
    writers = [(name, offset, body) for name, (offset, body) in procedures(source).items()
               if any(True for _ in calls(body, "WriteFile"))]
    if not writers:
        report.problem(None, "cannot find the procedure that calls WriteFile")
    for name, offset, body in writers:
        line = source.line(offset)
        moves = list(calls(body, "MoveFileExW"))
        if len(moves) != 1 or len(moves[0][1]) != 3:
            report.problem(line, f"{name} does not move its temporary file over the target with one MoveFileExW call")
            continue
        move_at, (temporary, target, flags) = moves[0]
        temporary, target = (re.sub(r"(?i)^StrPtr\s*\((.*)\)$", r"\1", a).strip() for a in (temporary, target))
        for flag in ("MOVEFILE_REPLACE_EXISTING", "MOVEFILE_WRITE_THROUGH"):
            if not re.search(rf"\b{flag}\b", flags):
                report.problem(source.line(offset + move_at), f"{name} moves without {flag}")
        opened = [(at, args) for at, args in calls(body, "CreateFileW")]
        for at, args in opened:
            path = re.sub(r"(?i)^StrPtr\s*\((.*)\)$", r"\1", args[0]).strip() if args else ""
            if path.lower() == target.lower():
                report.problem(source.line(offset + at), f"{name} opens its target {target} itself; a failure "
                                                          "would leave it cut short: write the temporary file")
            elif path.lower() == temporary.lower() and not (len(args) > 4 and args[4] == "CREATE_NEW"):
                report.problem(source.line(offset + at), f"{name} opens {temporary} without CREATE_NEW, which "
                                                          "would write into a file already there")
        if not any(re.sub(r"(?i)^StrPtr\s*\((.*)\)$", r"\1", a[0]).strip().lower() == temporary.lower()
                   for _, a in opened if a):
            report.problem(line, f"{name} writes no file {temporary}, the one it moves over {target}")
        if not re.search(rf"^\s*{temporary}\s*=\s*{target}\s*&", body, re.I | re.M):
            report.problem(line, f"{name} does not name {temporary} after {target} & ...: the temporary file must "
                                 "be beside the target, on its disk, for the move to replace it whole")
        for function, verb in (("WriteFile", "write"), ("FlushFileBuffers", "flush"), ("CloseHandle", "close")):
            at = [a for a, _ in calls(body, function)]
            if not at or max(at) > move_at:
                report.problem(source.line(offset + move_at),
                               f"{name} does not {verb} the temporary file ({function}) before it moves it")
        deletes = [a for a, args in calls(body, "DeleteFileW")
                   if args and re.sub(r"(?i)^StrPtr\s*\((.*)\)$", r"\1", args[0]).strip().lower() == temporary.lower()]
        if not any(a > move_at for a in deletes):
            report.problem(line, f"{name} does not delete {temporary} (DeleteFileW) when the write or the move fails")


def check_module(report, source):
    """The checks of this file beyond the Declares and the decoded count."""
    before = len(report.problems)
    check_paths_and_handles(report, source)
    check_rules(report, source)
    check_file_write(report, source)
    if len(report.problems) == before:
        report.note(f"paths to W functions as StrPtr, handles in LongPtr; {len(RULES)} statements of the zero-group "
                    "path, the decoders' ASCII test, the file write, the wrapped lines and the dropped white space; "
                    "temporary file, then MoveFileExW")
