"""The module's type hints: complete on every public function, true to what
the functions accept at run time, and written so that Python 3.8 can
evaluate them (no "X | Y", no subscripted builtins or standard classes)."""

import ast
import inspect
import typing
import unittest

from tessora_test_support import MODULE_PATH, tessora

PUBLIC_FUNCTIONS = sorted(
    name for name in set(tessora.__all__) | {"main", "load", "library_path"}
    if inspect.isfunction(getattr(tessora, name)))

# Generic aliases that exist only from Python 3.9 (PEP 585).
BUILTIN_GENERICS = {"list", "dict", "tuple", "set", "frozenset", "type"}


def python38_violations(source):
    """Each annotation, or type alias of the module's top level, in source
    that Python 3.8 cannot evaluate, as "line: reason"."""
    tree = ast.parse(source)
    expressions = []
    for node in ast.walk(tree):
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
            arguments = node.args
            every = (getattr(arguments, "posonlyargs", []) + arguments.args + arguments.kwonlyargs
                     + [arguments.vararg, arguments.kwarg])
            expressions += [argument.annotation for argument in every if argument is not None]
            expressions.append(node.returns)
        elif isinstance(node, ast.AnnAssign):
            expressions.append(node.annotation)
    expressions += [node.value for node in tree.body
                    if isinstance(node, ast.Assign) and isinstance(node.value, ast.Subscript)]
    violations = []
    for expression in filter(None, expressions):
        if isinstance(expression, ast.Constant) and isinstance(expression.value, str):
            # A forward reference is evaluated by get_type_hints all the same.
            expression = ast.parse(expression.value, mode="eval").body
        for node in ast.walk(expression):
            if isinstance(node, ast.BinOp) and isinstance(node.op, ast.BitOr):
                violations.append("%d: X | Y" % node.lineno)
            elif isinstance(node, ast.Subscript):
                value = node.value
                if isinstance(value, ast.Name) and value.id in BUILTIN_GENERICS:
                    violations.append("%d: %s[...]" % (node.lineno, value.id))
                elif isinstance(value, ast.Attribute) and not (
                        isinstance(value.value, ast.Name) and value.value.id == "typing"):
                    violations.append("%d: %s[...] outside typing" % (node.lineno, value.attr))
    return violations


class CompleteHintsTest(unittest.TestCase):
    def test_every_parameter_and_result_is_annotated(self):
        for name in PUBLIC_FUNCTIONS:
            with self.subTest(name):
                function = getattr(tessora, name)
                hints = typing.get_type_hints(function)
                missing = [parameter for parameter in inspect.signature(function).parameters
                           if parameter not in hints]
                self.assertEqual(missing, [])
                self.assertIn("return", hints)

    def test_main_takes_what_argparse_takes(self):
        self.assertEqual(typing.get_type_hints(tessora.main),
                         {"argv": typing.Optional[typing.Sequence[str]], "return": int})


class HintsMatchBehaviourTest(unittest.TestCase):
    # (function, the parameter, the other arguments it needs, a valid value)
    CASES = [
        ("b64encode", "data", {}, b"foo"),
        ("b32encode", "data", {}, b"foo"),
        ("encodebytes", "s", {}, b"foo"),
        ("urlsafe_b64encode", "s", {}, b"foo"),
        ("b64encode_lines", "data", {"line_length": 4}, b"foo"),
        ("b64encode_lines", "line_end", {"data": b"foo", "line_length": 4}, b"\r\n"),
        ("b32encode_lines", "data", {"line_length": 8}, b"foo"),
        ("b32encode_lines", "line_end", {"data": b"foo", "line_length": 8}, b"\r\n"),
        ("b64decode", "s", {}, b"Zm9v"),
        ("b32decode", "s", {}, b"MZXW6==="),
        ("b32decode", "map01", {"s": b"MZXW6==="}, b"L"),
        ("b32decode_human", "s", {}, b"mzxw 6"),
        ("decodebytes", "s", {}, b"Zm9v\n"),
        ("urlsafe_b64decode", "s", {}, b"Zm9v"),
    ]
    FORMS = [bytes, bytearray, memoryview, str]

    def test_a_form_is_in_the_hint_exactly_when_it_is_accepted(self):
        for name, parameter, others, value in self.CASES:
            function = getattr(tessora, name)
            hint = typing.get_type_hints(function)[parameter]
            hinted = set(typing.get_args(hint)) or {hint}
            for form in self.FORMS:
                with self.subTest(name=name, parameter=parameter, form=form.__name__):
                    argument = value.decode("ascii") if form is str else form(value)
                    try:
                        function(**dict(others, **{parameter: argument}))
                        accepted = True
                    except TypeError:
                        accepted = False
                    self.assertEqual(form in hinted, accepted)


class Python38SyntaxTest(unittest.TestCase):
    def test_the_module_uses_only_python38_hints(self):
        self.assertEqual(python38_violations(MODULE_PATH.read_text(encoding="utf-8")), [])

    def test_the_check_finds_newer_hints(self):
        for source in [
            "def f(x: int | None) -> None: pass",
            "def f(x: int) -> 'str | None': pass",
            "def f(*names: list[str]) -> None: pass",
            "def f(**options: dict[str, int]) -> None: pass",
            "def f(x: typing.Optional[tuple[int, int]]) -> None: pass",
            "def f(x: os.PathLike[str]) -> None: pass",
            "def f(x) -> collections.abc.Sequence[int]: pass",
            "Alias = typing.Union[bytes, type[int]]",
            "count: set[int] = set()",
        ]:
            with self.subTest(source):
                self.assertNotEqual(python38_violations(source), [])

    def test_the_check_lets_typing_through(self):
        source = ("Alias = typing.Union[bytes, typing.List[int]]\n"
                  "def f(x: Optional[Sequence[str]] = None, *, y: 'Union[str, os.PathLike]') -> int:\n"
                  "    return x[0] | 1\n")
        self.assertEqual(python38_violations(source), [])


if __name__ == "__main__":
    unittest.main()
