"""Runs README.md's Python snippets against hosts/tessora.py and a built library.

Usage: run_python.py README HOSTS-FOLDER LIBRARY SCRATCH

The snippets run in one namespace, in README order, from SCRATCH (emptied
first) as the working folder. Their prelude: hosts/ on sys.path,
TESSORA_LIBRARY set to LIBRARY, a photo.png there (bytes 0 to 255, zeros
among them), and the names der (the bytes of a small certificate body) and
data (bytes with zeros) defined. A line whose comment states a value
(readme_snippets.py) is run as an expression, or as an assignment followed
by a look at the name assigned, and its value compared with == (so b'hi'
and 'hi' differ).
"""

import ast
import os
import re
import shutil
import sys
import textwrap
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import readme_snippets  # noqa: E402

ASSIGNMENT = re.compile(r"^([A-Za-z_]\w*)\s*=(?!=)")


def statements(snippet):
    """(source, the Line of its last line) of each top-level statement of a snippet."""
    source = "\n".join(line.code for line in snippet.lines)
    for node in ast.parse(source, f"README.md:{snippet.first_line}").body:
        text = "\n".join(line.code for line in snippet.lines[node.lineno - 1:node.end_lineno])
        yield textwrap.dedent(text), snippet.lines[node.end_lineno - 1]


def checked(source, line):
    """The statement, made to record its value when its last line states one."""
    if not line.expectation:
        return source
    assigned = ASSIGNMENT.match(source)
    if assigned:
        return f"{source}\n__readme_results[{line.number}] = {assigned.group(1)}"
    return f"__readme_results[{line.number}] = (\n{source}\n)"


def main(readme, hosts, library, scratch):
    readme, hosts, library, scratch = (os.path.abspath(p) for p in (readme, hosts, library, scratch))
    found = readme_snippets.marked(readme, "python", "Python")
    if not found:
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    os.chdir(scratch)
    with open("photo.png", "wb") as photo:
        photo.write(bytes(range(256)) * 4)
    os.environ["TESSORA_LIBRARY"] = library
    sys.path.insert(0, hosts)

    results = {}
    namespace = {"__readme_results": results, "__name__": "__readme__",
                 "der": bytes(range(1, 200)) + b"\x00\x30\x82", "data": b"any bytes\x00at all\xff"}
    failures = []
    expectations = 0
    for snippet in found:
        for source, line in statements(snippet):
            try:
                exec(compile(checked(source, line), f"README.md:{line.number}", "exec"), namespace)
            except Exception:
                failures.append(f"README line {line.number}: `{source}` raised\n"
                                + traceback.format_exc(limit=-1))
                # What follows would fail for the same reason.
                return readme_snippets.report(failures, expectations, "Python")
            e = line.expectation
            if e:
                expectations += 1
                got = results[line.number]
                if got != e.value:
                    failures.append(f"README line {line.number}: `{source}` gives {got!r}, "
                                    f"the README says {e.value!r} ({e.text})")
    return readme_snippets.report(failures, expectations, "Python")


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
