"""How the PowerShell module's four functions take their input, read from
their structure (no PowerShell runs here), for check_declarations.py.

PowerShell converts an argument to a parameter's type before the function
sees it, and hands an array given by name or by position to one process
block whole. So the module must:

- leave $InputObject untyped and never cast it: [string] joins an array
  into one text ("Zm9v YmFy", whose space decodes as "A"), [byte[]] turns
  the number 5 into the byte 05, [string[]] a number into its digits;
- let it be empty or $null, for "", an empty byte[] and the error on $null;
- take it apart in a foreach loop whose list is $InputObject itself when that
  is an array, calling the library on each element, and throw on an element
  that is not a string (ConvertFrom-*) or a string or bytes (ConvertTo-*);
- in ConvertTo-*, gather [byte]s and, in the end block, encode them, or the
  zero bytes of a call that received nothing (an empty file piped in sends
  no object, so no process block runs, and the result must still be "").

The code read for each function is its block and the bodies of the module's
functions that the block calls.
"""
import re

FUNCTION = re.compile(r"\bfunction\s+([A-Za-z][\w-]*)", re.I)
FOREACH = re.compile(r"\bforeach\s*\(\s*\$(\w+)\s+in\s+\$(\w+)\s*\)\s*\{", re.I)
# A type or cast in front of $InputObject; attributes such as [AllowNull()]
# hold parentheses and do not match.
INPUT_TYPE = re.compile(r"\[\s*([A-Za-z][\w.]*(?:\[\])?)\s*\]\s*\$InputObject\b", re.I)
TYPES_ALLOWED = {"object", "system.object", "psobject"}
ATTRIBUTES = ("AllowNull", "AllowEmptyString", "AllowEmptyCollection")
DECODERS = ("ConvertFrom-TessoraBase64", "ConvertFrom-TessoraBase32")
ENCODERS = ("ConvertTo-TessoraBase64", "ConvertTo-TessoraBase32")


def closing(code, open_brace):
    """The offset just past the brace that closes the one at open_brace."""
    depth = 0
    for index in range(open_brace, len(code)):
        if code[index] == "{":
            depth += 1
        elif code[index] == "}":
            depth -= 1
            if depth == 0:
                return index + 1
    return len(code)


def functions(code):
    """name (lower case) -> (offset, text from the name to the closing brace)."""
    found = {}
    for match in FUNCTION.finditer(code):
        brace = code.find("{", match.end())
        if brace >= 0:
            found[match.group(1).lower()] = (match.start(), code[match.start():closing(code, brace)])
    return found


def named_block(body, name):
    """The text of the begin, process or end block of a function's body."""
    match = re.search(r"\b" + name + r"\s*\{", body, re.I)
    return body[match.end() - 1:closing(body, match.end() - 1)] if match else ""


def with_callees(block, defined):
    """block, followed by the bodies of the module's functions it calls."""
    called = [text for name, (_, text) in defined.items()
              if re.search(r"(?<![\w-])" + re.escape(name) + r"(?![\w-])", block, re.I)]
    return "\n".join([block] + called)


def element_loops(code):
    """(element variable, loop body) of each foreach over a list that is
    $InputObject itself when the input is an array."""
    for match in FOREACH.finditer(code):
        element, listed = match.group(1), match.group(2)
        if listed.lower() == "inputobject" or re.search(r"\$" + listed + r"\s*=\s*\$InputObject\b", code, re.I):
            yield element, code[match.end() - 1:closing(code, match.end() - 1)]


def calls_on(body, element):
    return re.search(r"\[Tessora\]::\$?\w+\(\s*\$" + element + r"\s*\)", body, re.I)


def tests_type(body, element, type_name):
    return re.search(r"\$" + element + r"\s+-is(?:not)?\s+\[" + re.escape(type_name) + r"\]", body, re.I)


def check_untyped(report, source):
    for match in INPUT_TYPE.finditer(source.bare):
        if match.group(1).lower() not in TYPES_ALLOWED:
            report.problem(source.line(match.start()),
                           f"types or casts $InputObject as [{match.group(1)}]: PowerShell converts the input "
                           "before the function sees it (an array joined into one text, a number into bytes or "
                           "digits); leave it untyped and test each element")


def check_parameter(report, line, name, body):
    param = re.search(r"\bparam\s*\(", body, re.I)
    header = body[param.end():] if param else ""
    header = header[:header.find("$InputObject")] if "$InputObject" in header else ""
    if not re.search(r"ValueFromPipeline\s*=\s*\$true", header, re.I):
        report.problem(line, f"{name} does not take $InputObject from the pipeline (ValueFromPipeline = $true)")
    missing = [a for a in ATTRIBUTES if not re.search(r"\[\s*" + a + r"\s*\(\s*\)\s*\]", header, re.I)]
    if missing:
        report.problem(line, f"{name}'s $InputObject lacks [{'()], ['.join(missing)}()]: \"\", an empty byte[] "
                             "and $null (an error of the module's own) must bind")


def check_elements(report, line, name, code, accepted):
    """accepted: the types an element may be; ConvertTo-* gathers [byte]s."""
    loops = [(element, body) for element, body in element_loops(code) if calls_on(body, element)]
    if not loops:
        report.problem(line, f"{name} does not call the library on each element of $InputObject in a foreach "
                             "loop: an array given by name or by position would be converted as one input")
        return
    element, body = loops[0]
    for type_name in accepted:
        if not tests_type(body, element, type_name):
            report.problem(line, f"{name} does not test each element for [{type_name}]")
    if "byte" in accepted and not re.search(r"\.Add\(\s*\$" + element + r"\s*\)", body, re.I):
        report.problem(line, f"{name} does not gather [byte] elements to encode them together")
    if not re.search(r"\bthrow\b", body, re.I):
        report.problem(line, f"{name} converts any element: one other than {' or '.join(accepted)} (a number, "
                             "$null) must be an error")


def check_end(report, line, name, end):
    guarded = re.search(r"\bif\s*\(([^{]*)\)\s*\{[^}]*\[Tessora\]::\$?\w+\([^)]*\.ToArray\(\)\s*\)", end, re.I)
    if not re.search(r"\[Tessora\]::\$?\w+\([^)]*\.ToArray\(\)\s*\)", end, re.I):
        report.problem(line, f"{name}'s end block does not encode the gathered bytes")
    elif guarded and not re.search(r"-eq\s+0\b|ExpectingInput", guarded.group(1), re.I):
        report.problem(line, f"{name}'s end block gives nothing when no input came: an empty file piped in "
                             "sends no object down the pipeline and must give \"\", as an empty byte[] does")


def check_inputs(report, source):
    check_untyped(report, source)
    defined = functions(source.bare)
    for name in DECODERS + ENCODERS:
        if name.lower() not in defined:
            report.problem(None, f"does not define {name}")
            continue
        offset, body = defined[name.lower()]
        line = source.line(offset)
        check_parameter(report, line, name, body)
        helpers = {n: f for n, f in defined.items() if n != name.lower()}
        process = with_callees(named_block(body, "process"), helpers)
        if name in DECODERS:
            check_elements(report, line, name, process, ("string",))
        else:
            check_elements(report, line, name, process, ("byte", "string", "byte[]"))
            check_end(report, line, name, with_callees(named_block(body, "end"), helpers))
    report.note("takes each element of an array on its own and encodes an empty pipeline as \"\"")
