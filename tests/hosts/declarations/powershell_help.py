"""The comment-based help of hosts/Tessora.ps1, read as Get-Help reads it.

Each advanced function (one with [CmdletBinding()], the module's commands)
must open its body with a <# ... #> block holding .SYNOPSIS, .DESCRIPTION,
one .PARAMETER for each parameter of its param() block, spelt as declared,
at least one .EXAMPLE whose first line is a "PS>" call of that function with
a line after it, .OUTPUTS, and .INPUTS when a parameter takes pipeline
input. A function that is not advanced is checked the same way if it has a
help block. The file's own help, the block that opens it, needs .SYNOPSIS
and .DESCRIPTION. In every block: known keywords only (Get-Help ignores a
block holding any other), no text before the first keyword, no empty
section, no section of one-off keywords twice, arguments only after the
keywords that take one.
"""
import re

KEYWORDS = {
    "SYNOPSIS", "DESCRIPTION", "PARAMETER", "EXAMPLE", "INPUTS", "OUTPUTS", "NOTES", "LINK", "COMPONENT",
    "ROLE", "FUNCTIONALITY", "FORWARDHELPTARGETNAME", "FORWARDHELPCATEGORY", "REMOTEHELPRUNSPACE",
    "EXTERNALHELP",
}
WITH_ARGUMENT = {"PARAMETER", "FORWARDHELPTARGETNAME", "FORWARDHELPCATEGORY", "REMOTEHELPRUNSPACE", "EXTERNALHELP"}
REPEATABLE = {"PARAMETER", "EXAMPLE", "INPUTS", "OUTPUTS", "LINK"}

KEYWORD_LINE = re.compile(r"^\s*\.(\w+)(?:[ \t]+(\S.*?))?\s*$")
FUNCTION = re.compile(r"^[ \t]*function[ \t]+([\w-]+)", re.M | re.I)


class Section:
    def __init__(self, keyword, argument, line):
        self.keyword = keyword
        self.argument = argument
        self.line = line
        self.content = []


def parse_block(report, block, first_line):
    """The sections of one help block (the text between <# and #>)."""
    sections = []
    for number, line in enumerate(block.split("\n"), first_line):
        match = KEYWORD_LINE.match(line)
        if match:
            keyword = match.group(1).upper()
            argument = match.group(2)
            if keyword not in KEYWORDS:
                report.problem(number, f"help keyword .{match.group(1)} is not one Get-Help knows, and a block "
                                       "holding one is not taken as help at all")
                continue
            if keyword in WITH_ARGUMENT and not argument:
                report.problem(number, f".{keyword} names nothing")
            elif keyword not in WITH_ARGUMENT and argument:
                report.problem(number, f".{keyword} takes no argument; its text goes on the lines after it")
            sections.append(Section(keyword, argument, number))
        elif sections:
            sections[-1].content.append(line)
        elif line.strip():
            report.problem(number, "help text before the first keyword belongs to no section")
    for section in sections:
        if not any(line.strip() for line in section.content):
            report.problem(section.line, f".{section.keyword} {section.argument or ''}".rstrip() + " is empty")
    seen = set()
    for section in sections:
        if section.keyword not in REPEATABLE and section.keyword in seen:
            report.problem(section.line, f".{section.keyword} appears twice")
        seen.add(section.keyword)
    return sections


def matching(text, open_at, opening, closing):
    """The offset just past the bracket that closes the one at open_at."""
    depth = 0
    for index in range(open_at, len(text)):
        if text[index] == opening:
            depth += 1
        elif text[index] == closing:
            depth -= 1
            if depth == 0:
                return index + 1
    return len(text)


def declared_parameters(bare, start, end):
    """(name, from the pipeline) of each parameter of the param() block in
    bare[start:end], the function's body; None without one. A parameter is
    the first variable of its comma-separated part outside [attributes]."""
    match = re.compile(r"\bparam\s*\(", re.I).search(bare, start, end)
    if not match:
        return None
    close = matching(bare, match.end() - 1, "(", ")")
    body = bare[match.end():close - 1]
    parts, depth, begin = [], 0, 0
    for index, char in enumerate(body):
        if char in "([{":
            depth += 1
        elif char in ")]}":
            depth -= 1
        elif char == "," and depth == 0:
            parts.append(body[begin:index])
            begin = index + 1
    parts.append(body[begin:])
    parameters = []
    for part in parts:
        outside, depth = [], 0
        for char in part:
            depth += char == "["
            outside.append(char if depth == 0 else " ")
            depth -= char == "]"
        variable = re.search(r"\$(\w+)", "".join(outside))
        if variable:
            piped = re.search(r"\bValueFromPipeline(ByPropertyName)?\s*(=\s*\$true)?\s*[,)]", part, re.I)
            parameters.append((variable.group(1), bool(piped)))
    return parameters


def check_function(report, name, line, sections, parameters):
    keywords = {section.keyword for section in sections}
    for needed in ("SYNOPSIS", "DESCRIPTION", "EXAMPLE", "OUTPUTS"):
        if needed not in keywords:
            report.problem(line, f"the help of {name} has no .{needed}")
    if parameters is None:
        parameters = []
    declared = [parameter for parameter, _ in parameters]
    if any(piped for _, piped in parameters) and "INPUTS" not in keywords:
        report.problem(line, f"the help of {name} has no .INPUTS, though {name} takes pipeline input")
    described = {}
    for section in sections:
        if section.keyword != "PARAMETER" or not section.argument:
            continue
        given = section.argument
        if given in described:
            report.problem(section.line, f"the help of {name} describes -{given} twice")
        described[given] = section.line
        if given not in declared:
            near = [p for p in declared if p.lower() == given.lower()]
            hint = f" (declared as -{near[0]})" if near else f"; it declares {', '.join('-' + p for p in declared)}"
            report.problem(section.line, f"the help of {name} describes -{given}, which is not a parameter{hint}")
    for parameter in declared:
        if parameter not in described:
            report.problem(line, f"the help of {name} does not describe -{parameter}")
    for section in sections:
        if section.keyword != "EXAMPLE":
            continue
        lines = [text.strip() for text in section.content if text.strip()]
        if not lines or not re.match(r"PS>.*\b" + re.escape(name) + r"\b", lines[0], re.I):
            report.problem(section.line, f"an .EXAMPLE of {name} does not start with a PS> line calling it")
        elif len(lines) < 2:
            report.problem(section.line, f"an .EXAMPLE of {name} shows no output or explanation after its call")


def check_help(report, source):
    """Reports the problems of every help block of the module in source, a
    lexed PowerShell text; returns the names of the functions it read."""
    text, code, bare = source.text, source.code, source.bare
    opening = re.match(r"\s*<#", text)
    if not opening:
        report.problem(1, "the file does not open with its own help block (<# .SYNOPSIS ... #>)")
    else:
        end = text.find("#>", opening.end())
        sections = parse_block(report, text[opening.end():end], source.line(opening.end()))
        keywords = {section.keyword for section in sections}
        for needed in ("SYNOPSIS", "DESCRIPTION"):
            if needed not in keywords:
                report.problem(source.line(opening.start()), f"the file's own help has no .{needed}")
    helped = []
    for match in FUNCTION.finditer(code):
        name = match.group(1)
        line = source.line(match.start())
        brace = re.compile(r"\(|\{").search(bare, match.end())
        if brace and brace.group() == "(":
            brace = re.compile(r"\{").search(bare, matching(bare, brace.start(), "(", ")"))
        if not brace:
            report.problem(line, f"cannot find the body of {name}")
            continue
        body_end = matching(bare, brace.start(), "{", "}")
        block = re.compile(r"\s*<#").match(text, brace.end())
        advanced = re.compile(r"\[CmdletBinding\b", re.I).search(bare, brace.end(), body_end)
        if not block:
            if advanced:
                report.problem(line, f"{name} has no help block at the start of its body")
            continue
        end = text.find("#>", block.end())
        sections = parse_block(report, text[block.end():end], source.line(block.end()))
        check_function(report, name, line, sections, declared_parameters(bare, brace.end(), body_end))
        helped.append(name)
    return helped
