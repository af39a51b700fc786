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
  no object, so no process block runs, and the result must still be "");
- take apart an array found among the elements by calling the same function
  on it: the pipeline unrolls one level of an array before the process block
  sees it, so without that a nested array given by name would be an error
  while the same array piped gave its elements;
- in ConvertTo-*, read a FileInfo element (Get-ChildItem piped in) as a file,
  and take -Path and -LiteralPath, each mandatory in a parameter set of its
  own beside $InputObject's default one, -LiteralPath with the alias PSPath:
  -Path resolved with its wildcards (GetResolvedProviderPathFromPSPath),
  -LiteralPath without (GetUnresolvedProviderPathFromPSPath), only in the
  FileSystem provider;
- in ConvertFrom-*, take -OutFile, mandatory in a parameter set that
  -AsString is not in, resolved from PowerShell's current location when the
  call starts, and write it as bytes (no Set-Content, Out-File or text
  writer, which add a byte order mark or a line break) into a new temporary
  file (CreateNew) beside the target, flushed to disk, then Replace or Move
  it over the target, in a try whose catch removes the temporary file and
  throws; a read-only target is refused, as a rename would replace it on
  Linux.

- take the forms of text people meet, each as a switch or value of its own
  in every parameter set, passed on to the code that calls the library:
  ConvertTo-* -LineLength and -LineEnd, ConvertTo-TessoraBase64 -UrlSafe and
  -NoPadding, ConvertFrom-* -IgnoreWhiteSpace, ConvertFrom-TessoraBase64
  -UrlSafe and ConvertFrom-TessoraBase32 -Lenient. The encoders reach the
  library through Get-TessoraEncoded, which must call Tessora.cs's
  wrapping overload with the line length and line end, its base64url
  encoder, and the plain encoder, each on its $Data.

The code read for each function is its block and the bodies of the module's
functions that the block calls (for the file checks: and those they call).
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


# The encoders' one way to the library, in the form the call asks for.
ENCODING_HELPER = "Get-TessoraEncoded"


def calls_on(body, element):
    return re.search(r"\[Tessora\]::\$?\w+\(\s*\$" + element + r"\s*[,)]"
                     r"|\b" + ENCODING_HELPER + r"\s+\$\w+\s+\$" + element + r"\b", body, re.I)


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


ENCODES_GATHERED = r"(?:\[Tessora\]::\$?\w+|\b" + ENCODING_HELPER + r"\s+\$\w+\s+)\([^)]*\.ToArray\(\)\s*\)"


def check_end(report, line, name, end):
    guarded = re.search(r"\bif\s*\(([^{]*)\)\s*\{[^}]*" + ENCODES_GATHERED, end, re.I)
    if not re.search(ENCODES_GATHERED, end, re.I):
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
    check_files(report, source, defined)
    check_forms(report, source, defined)


# --- Nested arrays, files, parameter sets -------------------------------------

SET_NAME = re.compile(r"ParameterSetName\s*=\s*'([^']*)'", re.I)
DEFAULT_SET = re.compile(r"DefaultParameterSetName\s*=\s*'([^']*)'", re.I)
TEXT_WRITERS = re.compile(r"\b(Set-Content|Add-Content|Out-File|WriteAllText|WriteAllLines|StreamWriter)\b", re.I)


def closing_paren(code, open_paren):
    """The offset just past the bracket that closes the one at open_paren."""
    depth = 0
    for index in range(open_paren, len(code)):
        if code[index] in "([":
            depth += 1
        elif code[index] in ")]":
            depth -= 1
            if depth == 0:
                return index + 1
    return len(code)


def parameters(code):
    """name (lower case) -> the attributes and type written in front of it in
    the function's param(...) block; code keeps its string literals."""
    match = re.search(r"\bparam\s*\(", code, re.I)
    if not match:
        return {}
    block = code[match.end():closing_paren(code, match.end() - 1) - 1]
    found, depth, start = {}, 0, 0
    for index, c in enumerate(block + ","):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            chunk = block[start:index]
            name = re.search(r"\$(\w+)\s*(?:=[^$]*)?$", chunk.strip(), re.S)
            if name:
                found[name.group(1).lower()] = chunk[:chunk.rfind("$" + name.group(1))]
            start = index + 1
    return found


def set_of(attributes):
    match = SET_NAME.search(attributes)
    return match.group(1) if match else None


def mandatory(attributes):
    return re.search(r"Mandatory\s*=\s*\$true", attributes, re.I)


def reachable(block, defined):
    """block, followed by the bodies of the module's functions it calls, of
    those they call, and so on."""
    seen, queue, texts = set(), [block], [block]
    while queue:
        text = queue.pop()
        for name, (_, body) in defined.items():
            if name not in seen and re.search(r"(?<![\w-])" + re.escape(name) + r"(?![\w-])", text, re.I):
                seen.add(name)
                queue.append(body)
                texts.append(body)
    return "\n".join(texts)


def owner_of(defined, loop):
    """The name of the module's function whose body holds loop."""
    for name, (_, body) in defined.items():
        if loop in body:
            return name
    return None


def check_nested(report, line, name, owner, element, loop):
    """The element loop of owner must call owner on an element that is
    itself a list."""
    if not (tests_type(loop, element, "System.Collections.IList")
            and re.search(r"(?<![\w-])" + re.escape(owner) + r"\s+[^\n]*\$" + element + r"\b", loop, re.I)):
        report.problem(line, f"{name} does not take apart an array inside an array ({owner} on an IList "
                             f"${element}): given by name it would be an error, piped it gives its elements")


def check_path_parameters(report, line, name, params, binding):
    own = set_of(params.get("inputobject", ""))
    default = DEFAULT_SET.search(binding)
    if own is None or not default or default.group(1) != own:
        report.problem(line, f"{name}'s default parameter set is not one of $InputObject's own: -Path and "
                             "-LiteralPath must not bind together with it")
    sets = {own}
    for parameter, label in (("path", "-Path"), ("literalpath", "-LiteralPath")):
        if parameter not in params:
            report.problem(line, f"{name} has no {label} parameter")
            continue
        attributes = params[parameter]
        if not mandatory(attributes) or set_of(attributes) in sets:
            report.problem(line, f"{name}'s {label} is not mandatory in a parameter set of its own")
        sets.add(set_of(attributes))
        if not re.search(r"\[\s*string\s*\[\s*\]\s*\]", attributes, re.I):
            report.problem(line, f"{name}'s {label} is not [string[]]")
    if "literalpath" in params and not re.search(r"Alias\([^)]*'PSPath'", params["literalpath"], re.I):
        report.problem(line, f"{name}'s -LiteralPath lacks the alias PSPath, as PowerShell's own cmdlets have")


def check_path_resolution(report, line, name, code):
    rules = (
        (r"GetResolvedProviderPathFromPSPath\s*\(", "-Path does not expand wildcards "
         "(GetResolvedProviderPathFromPSPath)"),
        (r"GetUnresolvedProviderPathFromPSPath\s*\(", "-LiteralPath is not taken as written "
         "(GetUnresolvedProviderPathFromPSPath)"),
        (r"'FileSystem'", "does not check that the paths are in the FileSystem provider"),
        (r"\[IO\.File\]::ReadAllBytes\(", "does not read the files' bytes (ReadAllBytes)"),
    )
    for pattern, message in rules:
        if not re.search(pattern, code, re.I):
            report.problem(line, f"{name}: {message}")


def check_out_file(report, line, name, params, binding, begin, end):
    out = params.get("outfile")
    if out is None:
        report.problem(line, f"{name} has no -OutFile parameter")
        return
    if not mandatory(out) or set_of(out) is None or set_of(out) == set_of(params.get("asstring", "")):
        report.problem(line, f"{name}'s -OutFile is not mandatory in a parameter set without -AsString")
    default = DEFAULT_SET.search(binding)
    if default and default.group(1) == set_of(out):
        report.problem(line, f"{name}'s default parameter set is -OutFile's")
    if not re.search(r"GetUnresolvedProviderPathFromPSPath\s*\(\s*\$OutFile\b", begin, re.I):
        report.problem(line, f"{name} does not resolve -OutFile from PowerShell's current location when the "
                             "call starts (GetUnresolvedProviderPathFromPSPath($OutFile) in the begin block)")
    writer = TEXT_WRITERS.search(end)
    if writer:
        report.problem(line, f"{name} writes -OutFile with {writer.group(1)}, which adds a byte order mark or "
                             "a line break; write the bytes")
    create = re.search(r"FileMode\]::CreateNew\b", end, re.I)
    moved = re.search(r"\[IO\.File\]::(?:Replace|Move)\(\s*\$(\w+)", end, re.I)
    rules = (
        (create, "does not write -OutFile to a new temporary file (FileMode CreateNew)"),
        (re.search(r"GetDirectoryName\(", end, re.I), "does not put the temporary file beside the target "
         "(GetDirectoryName): a move to another volume is a copy"),
        (re.search(r"\.Flush\(\s*\$true\s*\)", end, re.I), "does not flush the temporary file to disk "
         "(Flush($true)) before it moves it"),
        (moved, "does not move the temporary file over the target ([IO.File]::Replace or Move)"),
        (re.search(r"FileAttributes\]::ReadOnly\b|\.IsReadOnly\b", end, re.I), "does not refuse a read-only "
         "target, which a rename replaces on Linux"),
    )
    for found, message in rules:
        if not found:
            report.problem(line, f"{name}: {message}")
    if create and moved and moved.start() < create.start():
        report.problem(line, f"{name} moves the temporary file before it writes it")
    if moved:
        catch = re.search(r"\}\s*catch\s*\{", end[moved.end():], re.I)
        handler = ""
        if catch:
            brace = moved.end() + catch.end() - 1
            handler = end[brace:closing(end, brace)]
        if not re.search(r"\[IO\.File\]::Delete\(\s*\$" + moved.group(1) + r"\b", handler, re.I):
            report.problem(line, f"{name}: a failed write does not remove the temporary file (a catch after "
                                 f"the move deleting ${moved.group(1)})")
        if not re.search(r"\bthrow\b", handler, re.I):
            report.problem(line, f"{name}: a failed write raises no error (throw in the catch after the move)")


def check_files(report, source, defined):
    """Read in the code view: parameter set names and provider names are
    string literals."""
    helpers = {n: (o, source.code[o:o + len(t)]) for n, (o, t) in defined.items()
               if not n.startswith(("convertto-", "convertfrom-"))}
    for name in DECODERS + ENCODERS:
        if name.lower() not in defined:
            continue
        offset, bare_body = defined[name.lower()]
        line = source.line(offset)
        body = source.code[offset:offset + len(bare_body)]
        params = parameters(body)
        param = re.search(r"\bparam\s*\(", body, re.I)
        binding = body[:param.start()] if param else ""
        process = reachable(named_block(body, "process"), helpers)
        loops = [(e, b) for e, b in element_loops(process) if calls_on(b, e)]
        if loops:
            element, loop = loops[0]
            owner = owner_of(helpers, loop)
            if owner:
                check_nested(report, line, name, owner, element, loop)
        if name in ENCODERS:
            if loops and not (tests_type(loop, element, "System.IO.FileInfo")
                              and re.search(r"ReadAllBytes\(\s*\$" + element + r"\.FullName", loop, re.I)):
                report.problem(line, f"{name} does not read a FileInfo element (Get-ChildItem piped in) as a file")
            check_path_parameters(report, line, name, params, binding)
            check_path_resolution(report, line, name, process)
        else:
            begin = reachable(named_block(body, "begin"), helpers)
            end = reachable(named_block(body, "end"), helpers)
            check_out_file(report, line, name, params, binding, begin, end)
    report.note("takes nested arrays alike by name and piped, files by -Path, -LiteralPath and FileInfo, "
                "and writes -OutFile through a temporary file")


# --- Forms of text: lines, white space, base64url, lenient Base32 ---------------

FORMS = {
    "ConvertTo-TessoraBase64": ("LineLength", "LineEnd", "UrlSafe", "NoPadding"),
    "ConvertTo-TessoraBase32": ("LineLength", "LineEnd"),
    "ConvertFrom-TessoraBase64": ("IgnoreWhiteSpace", "UrlSafe"),
    "ConvertFrom-TessoraBase32": ("IgnoreWhiteSpace", "Lenient"),
}

# What Get-TessoraEncoded must call, each on its $Data.
ENCODING_CALLS = (
    (r"\[Tessora\]::\$?\w+\(\s*\$Data\s*,\s*\$Call\.LineLength\s*,\s*\$Call\.LineEnd\s*\)",
     "the wrapping overload with $Call.LineLength and $Call.LineEnd"),
    (r"\[Tessora\]::Base64UrlEncode\(\s*\$Data\s*,", "Base64UrlEncode"),
    (r"\[Tessora\]::\$?\w+\(\s*\$Data\s*\)", "the plain encoder"),
)


def check_forms(report, source, defined):
    """Read in the code view: the method names the decoders choose are
    string literals."""
    for name, forms in FORMS.items():
        if name.lower() not in defined:
            continue
        offset, bare_body = defined[name.lower()]
        line = source.line(offset)
        body = source.code[offset:offset + len(bare_body)]
        params = parameters(body)
        param = re.search(r"\bparam\s*\(", body, re.I)
        after = body[closing_paren(body, param.end() - 1):] if param else ""
        for form in forms:
            if form.lower() not in params:
                report.problem(line, f"{name} has no -{form} parameter")
                continue
            if set_of(params[form.lower()]) is not None:
                report.problem(line, f"{name}'s -{form} is in one parameter set only: it must go with every "
                                     "way of giving the input")
            if not re.search(r"\$" + form + r"\b", after, re.I):
                report.problem(line, f"{name} takes -{form} but never passes it on")
    helper = defined.get(ENCODING_HELPER.lower())
    if helper is None:
        report.problem(None, f"does not define {ENCODING_HELPER}, the encoders' way to the library")
    else:
        for pattern, what in ENCODING_CALLS:
            if not re.search(pattern, helper[1], re.I):
                report.problem(source.line(helper[0]), f"{ENCODING_HELPER} does not call {what} on $Data")
    decoders = {"ConvertFrom-TessoraBase64": "'Base64UrlDecode'", "ConvertFrom-TessoraBase32": "'Base32DecodeLenient'"}
    for name, method in decoders.items():
        if name.lower() in defined:
            offset, bare_body = defined[name.lower()]
            if method.lower() not in source.code[offset:offset + len(bare_body)].lower():
                report.problem(source.line(offset), f"{name} never calls {method[1:-1]}")
    written = defined.get("write-tessoradecoded")
    if written and not re.search(r"\[Tessora\]::\$\w+\(\s*\$text\s*,\s*\$true\s*\)", written[1], re.I):
        report.problem(source.line(written[0]), "Write-TessoraDecoded never calls the decoders' overload that "
                                                "drops white space ($Method($text, $true))")
    report.note("takes -LineLength, -LineEnd, -UrlSafe, -NoPadding, -IgnoreWhiteSpace and -Lenient")
