"""Compiles README.md's C snippets into one program, links it with the library and runs it.

Usage: run_c.py README COMPILER INCLUDE-FOLDER LIBRARY-FOLDER SCRATCH

The snippets' preprocessor lines go to the top of the program, after
<stdio.h>, <stdlib.h> and <string.h> (the prelude); every other line goes,
in README order, into main(). A line whose comment states a value
(readme_snippets.py) is checked by what it prints: a puts/printf/fputs line
by its own output (without the line end puts adds), any other line by the
string it gives, the variable it assigns or declares, or else its
expression's value. The program is linked with -ltessora from
LIBRARY-FOLDER, found there at run time through its rpath.
"""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import readme_snippets  # noqa: E402

PRINTING = re.compile(r"^\s*(puts|printf|fputs|fprintf)\s*\(")
ASSIGNED = re.compile(r"^(?:.*[\s*])?([A-Za-z_]\w*)\s*(?:\[[^\]]*\])?\s*=(?!=).*;\s*$")

PRELUDE = """#include <stdio.h>
#include <stdlib.h>
#include <string.h>
"""

SHOW = """
static void readme_mark(int line) { fflush(stdout); printf("\\001%d\\n", line); }
static void readme_show(int line, const char* value) {
    readme_mark(line);
    printf("%s\\n", value ? value : "(null)");
}
"""


def body_line(line):
    code = line.code
    if not line.expectation:
        # Output checked by no comment must not run on into that of the line before.
        return f"readme_mark(0); {code}" if PRINTING.match(code) else code
    if PRINTING.match(code):
        return f"readme_mark({line.number}); {code} fflush(stdout);"
    assigned = ASSIGNED.match(code)
    if assigned:
        return f"{code} readme_show({line.number}, {assigned.group(1)});"
    expression = code.strip().rstrip(";")
    return f"readme_show({line.number}, ({expression}));"


def program(found):
    top, body = [PRELUDE], []
    for snippet in found:
        for line in snippet.lines:
            target = top if line.code.lstrip().startswith("#") else body
            target.append(f"#line {line.number} \"README.md\"")
            target.append(body_line(line))
    return "\n".join(top) + SHOW + "int main(void) {\n" + "\n".join(body) + "\nreturn 0;\n}\n"


def main(readme, compiler, include, library_folder, scratch):
    found = readme_snippets.marked(readme, "c", "C")
    if not found:
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    source = os.path.join(scratch, "readme_snippets.c")
    executable = os.path.join(scratch, "readme_snippets")
    with open(source, "w") as out:
        out.write(program(found))
    build = subprocess.run([compiler, "-std=c11", "-Wall", "-Werror", "-I", include, "-o", executable, source,
                            "-L", library_folder, "-ltessora", "-Wl,-rpath," + os.path.abspath(library_folder)],
                           capture_output=True, text=True)
    if build.returncode != 0:
        print(build.stdout + build.stderr + f"README C snippets do not compile ({source})")
        return 1
    run = subprocess.run([executable], capture_output=True, text=True, cwd=scratch, timeout=60)
    return readme_snippets.judge_program(found, run.returncode, run.stdout, run.stderr, "C")


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:6]))
