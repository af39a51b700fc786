#!/usr/bin/env python3
"""Parses hosts/Tessora.bas with antlr4-vba once for each way VBA compiles it.

Usage: parse_vba.py MODULE.bas

No VBA runs here, so the module's syntax is checked by the grammar of the
antlr4-vba package instead, in two passes as VBA itself reads a module:

1. the package's conditional-compilation grammar (vba_cc) reads the
   #Const and #If ... #End If lines; the expressions of the #If and #ElseIf
   lines are evaluated here with the constants of one host, and every line
   that host does not compile (the directives, the branches not taken) is
   blanked, its line end kept, so that line numbers stay those of the file;
2. the package's language grammar (vba) parses what is left, with the lines
   that hold only a comment emptied (blank_comment_lines: the same to VBA,
   and a parse some five times faster).

The hosts are the three the module is written for: VBA7 in 64-bit Office,
VBA7 in 32-bit Office, VB6 and VBA6. Any error either pass reports, the
lexers' included, is printed with its line, and the script exits 1.
"""
import os
import re
import sys
from concurrent.futures import ProcessPoolExecutor
from dataclasses import dataclass

from antlr4 import CommonTokenStream, InputStream
from antlr4.error.ErrorListener import ErrorListener
from antlr4_vba.vbaLexer import vbaLexer
from antlr4_vba.vbaParser import vbaParser
from antlr4_vba.vba_ccLexer import vba_ccLexer
from antlr4_vba.vba_ccParser import vba_ccParser


@dataclass(frozen=True)
class Host:
    name: str
    constants: dict


# The compiler constants each host defines: Win32 is True in 64-bit Office
# too, and VBA6 in VBA7.
HOSTS = (
    Host("VBA7, 64-bit", {"VBA7": True, "VBA6": True, "WIN64": True, "WIN32": True, "WIN16": False, "MAC": False}),
    Host("VBA7, 32-bit", {"VBA7": True, "VBA6": True, "WIN64": False, "WIN32": True, "WIN16": False, "MAC": False}),
    Host("VB6", {"VBA7": False, "VBA6": True, "WIN64": False, "WIN32": True, "WIN16": False, "MAC": False}),
)


@dataclass(frozen=True)
class Rewrite:
    """A line of the module the grammar rejects though VBA takes it.

    hosts: the names of the hosts whose text it applies to; pattern must
    match exactly once in each, so that a rewrite the module no longer needs
    fails the check instead of lingering.
    """
    hosts: tuple
    pattern: str
    replacement: str
    why: str


# Everything the grammar is spared, and nothing else.
GRAMMAR_EXCEPTIONS = (
    Rewrite(
        hosts=("VB6",),
        pattern=r"(?im)^([ \t]*(?:Private[ \t]+|Public[ \t]+)?Enum[ \t]+)LongPtr\b",
        replacement=r"\1LongPtr_",
        why="the grammar makes LongPtr a keyword, as VBA7 does; VB6 and VBA6 have no such word, and the "
            "module's Enum LongPtr there lends the name to the procedures that both branches share"),
)


class Errors(ErrorListener):
    """Collects what a lexer or parser reports, each as (line, column, message)."""

    def __init__(self, what):
        super().__init__()
        self.what = what
        self.found = []

    def syntaxError(self, recognizer, offending_symbol, line, column, msg, e):
        self.found.append((line, column, f"{self.what}: {shorten(msg)}"))


def shorten(message):
    """message with a long "expecting {...}" set cut to its size, and a long
    input to its end: where the parser stopped says more than the rest."""
    def cut(match):
        words = match.group(1).split(", ")
        return match.group(0) if len(words) <= 6 else f"expecting one of {len(words)} tokens"

    def tail(match):
        # The input of a failed decision runs from where it began, often a
        # page back; its end is where the parser gave up.
        text = match.group(1)
        return match.group(0) if len(text) <= 60 else f"at input '...{text[-60:]}'"
    message = re.sub(r"expecting \{([^}]*)\}", cut, message)
    return re.sub(r"at input '(.*)'$", tail, message, flags=re.S)


def run(lexer_class, parser_class, text, what):
    """The tree of parser_class's start rule over text, and the errors of both."""
    errors = Errors(what)
    lexer = lexer_class(InputStream(text))
    lexer.removeErrorListeners()
    lexer.addErrorListener(errors)
    parser = parser_class(CommonTokenStream(lexer))
    parser.removeErrorListeners()
    parser.addErrorListener(errors)
    return parser.startRule(), errors.found


# --- Conditional compilation ---------------------------------------------------

class CannotEvaluate(Exception):
    def __init__(self, ctx, message):
        super().__init__(message)
        self.line = ctx.start.line
        self.column = ctx.start.column


def truth(value):
    return value is not False and value != 0


def evaluate(ctx, constants):
    """The value of a #If or #ElseIf expression: True, False or a number.

    Only what a module's directives need: constants, literals, parentheses,
    Not, And, Or, Xor, Eqv, Imp, comparisons and unary minus. A name VBA
    does not define and no #Const sets is an error, though VBA would take
    it as Empty: here it is far more likely a misspelt VBA7 or Win64.
    """
    P = vba_ccParser
    if isinstance(ctx, P.ParenthesizedExpressionContext):
        return evaluate(ctx.ccExpression(), constants)
    if isinstance(ctx, P.IdentifierExpressionContext):
        name = ctx.getText().upper()
        if name not in constants:
            raise CannotEvaluate(ctx, f"'{ctx.getText()}' is not a compiler constant (VBA7, Win64, ...) "
                                      "nor set by #Const")
        return constants[name]
    if isinstance(ctx, P.LiteralExpressContext):
        literal = ctx.literalExpression()
        if literal.BOOLEANLITERAL():
            return literal.getText().upper() == "TRUE"
        if literal.INTEGERLITERAL():
            return int(literal.getText().rstrip("%&^"))
        raise CannotEvaluate(ctx, f"cannot evaluate the literal {literal.getText()} here")
    if isinstance(ctx, P.NotOperatorExpressionContext):
        return not truth(evaluate(ctx.ccExpression(), constants))
    if isinstance(ctx, P.UnaryMinusExpressionContext):
        return -as_number(evaluate(ctx.ccExpression(), constants))
    if isinstance(ctx, P.BooleanExpressionContext):
        left, right = (truth(evaluate(e, constants)) for e in ctx.ccExpression())
        operator = ctx.getChild(1).getText().upper()
        return {"AND": left and right, "OR": left or right, "XOR": left != right,
                "EQV": left == right, "IMP": (not left) or right}[operator]
    if isinstance(ctx, P.RelationExpressionContext) and not ctx.LIKE():
        left, right = (as_number(evaluate(e, constants)) for e in ctx.ccExpression())
        operator = ctx.getChild(1).getText()
        return {"=": left == right, "<>": left != right, "<": left < right, "<=": left <= right,
                ">": left > right, ">=": left >= right}[operator]
    raise CannotEvaluate(ctx, f"cannot evaluate '{ctx.getText()}' here")


def as_number(value):
    """VBA's number for a value: True is -1."""
    if value is True:
        return -1
    if value is False:
        return 0
    return value


class Resolver:
    """Blanks, in a copy of the text, what one host does not compile."""

    def __init__(self, text, constants):
        self.chars = list(text)
        self.constants = {k.upper(): v for k, v in constants.items()}

    def blank(self, ctx):
        if ctx is None or ctx.start is None or ctx.stop is None or ctx.stop.stop < ctx.start.start:
            return
        for i in range(ctx.start.start, ctx.stop.stop + 1):
            if self.chars[i] not in "\r\n":
                self.chars[i] = " "

    def block(self, ctx):
        """A run of lines, #Const and #If blocks: keeps it, resolving what it holds."""
        for child in ctx.getChildren():
            if isinstance(child, vba_ccParser.CcConstContext):
                self.constants[child.ccVarLhs().getText().upper()] = evaluate(child.ccExpression(), self.constants)
                self.blank(child)
            elif isinstance(child, vba_ccParser.CcIfBlockContext):
                self.if_block(child)

    def if_block(self, ctx):
        arms = [(ctx.ccIf().ccExpression(), ctx.ccBlock())]
        arms += [(e.ccElseif().ccExpression(), e.ccBlock()) for e in ctx.ccElseifBlock()]
        if ctx.ccElseBlock():
            arms.append((None, ctx.ccElseBlock().ccBlock()))
        taken = next((block for condition, block in arms
                      if condition is None or truth(evaluate(condition, self.constants))), None)
        kept = list(self.chars)
        self.blank(ctx)
        if taken is not None and taken.stop is not None and taken.stop.stop >= taken.start.start:
            start, stop = taken.start.start, taken.stop.stop
            self.chars[start:stop + 1] = kept[start:stop + 1]
            self.block(taken)

    def text(self):
        return "".join(self.chars)


def unbalanced(tree):
    """An error for each #End If that closes no #If, and each #If left open.

    The grammar lets an ordinary line start with #End If, so one without its
    #If parses as a plain line (and the language pass takes it too); where
    an #If is open, it even takes the earlier #End If for the plain line.
    An #If left open it reports only at the end of the file. Counting the
    directives' tokens in order names the line at fault.
    """
    found, open_ifs = [], []
    for token in tree.parser.getTokenStream().tokens:
        if token.type == vba_ccParser.IF:
            open_ifs.append(token)
        elif token.type == vba_ccParser.ENDIF:
            if open_ifs:
                open_ifs.pop()
            else:
                found.append((token.line, token.column, "conditional compilation: #End If without #If"))
    found += [(t.line, t.column, "conditional compilation: #If without #End If") for t in open_ifs]
    return sorted(found)


def resolve(text, constants):
    """text as the host with these constants compiles it, and the errors of that pass."""
    tree, errors = run(vba_ccLexer, vba_ccParser, text, "conditional compilation")
    errors = sorted(errors + unbalanced(tree))
    if errors:
        return None, errors
    resolver = Resolver(text, constants)
    try:
        resolver.block(tree.conditionalModuleBody().ccBlock())
    except CannotEvaluate as error:
        return None, [(error.line, error.column, f"conditional compilation: {error}")]
    return resolver.text(), []


# --- The check -------------------------------------------------------------------

def apply_exceptions(text, host):
    """text with the grammar exceptions for host applied, and a problem for each that no longer fits."""
    problems = []
    for rewrite in GRAMMAR_EXCEPTIONS:
        if host.name not in rewrite.hosts:
            continue
        text, count = re.subn(rewrite.pattern, rewrite.replacement, text)
        if count != 1:
            problems.append((0, 0, f"grammar exception {rewrite.pattern!r} matched {count} times, not once; "
                                   "drop it from GRAMMAR_EXCEPTIONS if the module no longer needs it"))
    return text, problems


COMMENT_LINE = re.compile(r"[ \t]*'")


def blank_comment_lines(text):
    """text with each line that holds only a comment emptied, its line end kept.

    To VBA such a line is an empty one, but not to the cost of the parse: the
    lexer makes one token of a run of line ends, while each comment line is a
    token of its own, and the parser's full-context prediction rescans the
    whole run of them for every one, which makes the module's opening comment
    alone take the grammar most of a minute. A comment that ends in a line
    continuation runs on into the next line, so it and the line after it
    stay, as does a comment line that a continuation joins to the line before.
    """
    lines = text.split("\n")
    for i, line in enumerate(lines):
        body = line.rstrip("\r")
        joined = i > 0 and lines[i - 1].rstrip("\r").endswith("_")
        if COMMENT_LINE.match(body) and not body.endswith("_") and not joined:
            lines[i] = line[len(body):]
    return "\n".join(lines)


def check_host(text, host):
    """The errors (line, column, message) of text as host compiles it."""
    resolved, errors = resolve(text, host.constants)
    if errors:
        return errors
    resolved, problems = apply_exceptions(resolved, host)
    _, errors = run(vbaLexer, vbaParser, blank_comment_lines(resolved), "syntax")
    return problems + errors


MAX_WORKERS = 8


def check_hosts(jobs):
    """check_host(text, host) for each (text, host) of jobs, in that order.

    Each parse runs in a process of its own, as many at once as there are
    processors this process may use: the grammar's runtime is pure Python,
    and a parse keeps one busy.
    """
    jobs = list(jobs)
    workers = min(len(jobs), len(os.sched_getaffinity(0)), MAX_WORKERS)
    if workers <= 1:
        return [check_host(text, host) for text, host in jobs]
    with ProcessPoolExecutor(max_workers=workers) as pool:
        return list(pool.map(check_host, *zip(*jobs)))


def check(text, hosts=HOSTS):
    """{host name: errors} for each host."""
    return dict(zip((host.name for host in hosts), check_hosts((text, host) for host in hosts)))


def read_module(path):
    # newline="" keeps the CRLF line ends as the VBA editor reads them.
    with open(path, encoding="latin-1", newline="") as f:
        return f.read()


SHOWN = 10


def main(argv):
    if len(argv) != 2:
        print("usage: parse_vba.py MODULE.bas", file=sys.stderr)
        return 2
    text = read_module(argv[1])
    failed = 0
    for name, errors in check(text).items():
        print(f"{name}: " + (f"{len(errors)} error(s)" if errors else "parsed"))
        # A parser that has lost its way reports nearly every line after:
        # the first errors are the ones that say what is wrong.
        for line, column, message in errors[:SHOWN]:
            print(f"FAIL {argv[1]}:{line}:{column + 1}: [{name}] {message}")
        if len(errors) > SHOWN:
            print(f"  ... and {len(errors) - SHOWN} more after line {errors[SHOWN - 1][0]}")
        failed += len(errors)
    for rewrite in GRAMMAR_EXCEPTIONS:
        print(f"grammar exception for {', '.join(rewrite.hosts)}: {rewrite.pattern!r} -> "
              f"{rewrite.replacement!r} ({rewrite.why})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
