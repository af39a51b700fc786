"""Two checks of hosts/Tessora.bas that check_declarations.py runs beside its own:

- the Windows functions the module declares (kernel32's LoadLibraryW,
  RtlMoveMemory and the rest) take and return what Windows defines: under
  #If VBA7 every pointer, handle and SIZE_T is LongPtr and every 32-bit
  int, UINT and DWORD is Long; under #Else all of them are Long;
- the module hands its decoded-length count the number of symbols: the
  upper bound of the zero-terminated array the decoder is given, and counts
  (symbols - k + period - 1) \\ period of each remainder k.
"""
import re

# Each function's parameters in order, then its result (None: returns nothing):
#   ptr   a pointer or handle (LPCWSTR, LPVOID, HMODULE), passed ByVal
#   size  a SIZE_T: pointer-sized, so LongPtr too, though it counts bytes
#   int   int, UINT or DWORD: 32 bits in 64-bit Windows as well
#   any   a buffer passed ByRef As Any (VBA passes its address)
WINDOWS_SIGNATURES = {
    "LoadLibraryW": (("ptr",), "ptr"),                  # LPCWSTR -> HMODULE
    "GetModuleHandleW": (("ptr",), "ptr"),              # LPCWSTR -> HMODULE
    "GetFullPathNameW": (("ptr", "int", "ptr", "ptr"), "int"),  # LPCWSTR, DWORD, LPWSTR, LPWSTR* -> DWORD
    "lstrlenA": (("ptr",), "int"),                      # LPCSTR -> int
    "RtlMoveMemory": (("any", "ptr", "size"), None),    # VOID*, const VOID*, SIZE_T
    "WideCharToMultiByte": (("int", "int", "ptr", "int", "ptr", "int", "ptr", "ptr"), "int"),
    "MultiByteToWideChar": (("int", "int", "ptr", "int", "ptr", "int"), "int"),
}

KIND_NAMES = {"ptr": "a pointer", "size": "a SIZE_T", "int": "a 32-bit integer", "any": "a buffer"}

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
