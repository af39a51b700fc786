"""Compiles README.md's C# snippets with hosts/Tessora.cs (mcs) and runs them under mono.

Usage: run_csharp.py README MCS MONO TESSORA-CS LIBRARY-FOLDER SCRATCH

The snippets become, in README order, the body of one Main, compiled as
C# 5 (the module's language level) with the usings System, System.IO and
System.Text. The prelude defines `folder` (LIBRARY-FOLDER, which
Tessora.Load opens libtessora.so.1 from), `der` and `data` (bytes, zeros
among them), and puts a logo.png in SCRATCH, the working folder. A line
whose comment states a value (readme_snippets.py) is checked by the
variable it declares or assigns, or else its expression: a string as it
is, a byte[] as hex bytes.
"""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import readme_snippets  # noqa: E402

ASSIGNED = re.compile(r"^(?:[\w<>\[\],.]+\s+)?([A-Za-z_]\w*)\s*=(?!=).*;\s*$")

PROGRAM = """using System;
using System.IO;
using System.Text;

static class ReadmeSnippets
{
    static void Show(int line, string value)
    {
        Console.Write("\\u0001" + line + "\\n" + value + "\\n");
    }

    static void Show(int line, byte[] value)
    {
        Console.Write("\\u0001" + line + "\\n" + BitConverter.ToString(value).Replace("-", " ").ToLowerInvariant() + "\\n");
    }

    static void Main(string[] args)
    {
        string folder = args[0];
        byte[] der = new byte[] { 0x30, 0x82, 0x01, 0x0a, 0x02, 0x82, 0x01, 0x01, 0x00, 0xc3, 0x00, 0x7f };
        byte[] data = Encoding.ASCII.GetBytes("any bytes\\0at all");
BODY
    }
}
"""


def body_line(line):
    code = line.code
    if not line.expectation:
        # Output checked by no comment must not run on into that of the line before.
        return f'Console.Write("\\u0001" + "0\\n"); {code}' if "Console.Write" in code else code
    assigned = ASSIGNED.match(code.strip())
    if assigned:
        return f"{code} Show({line.number}, {assigned.group(1)});"
    return f"Show({line.number}, ({code.strip().rstrip(';')}));"


def main(readme, mcs, mono, module, library_folder, scratch):
    found = readme_snippets.marked(readme, "csharp", "C#")
    if not found:
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    with open(os.path.join(scratch, "logo.png"), "wb") as logo:
        logo.write(bytes(range(256)) * 4)
    body = []
    for snippet in found:
        for line in snippet.lines:
            body.append(f'#line {line.number} "README.md"')
            body.append(body_line(line))
    source = os.path.join(scratch, "ReadmeSnippets.cs")
    executable = os.path.join(scratch, "ReadmeSnippets.exe")
    with open(source, "w", encoding="utf-8") as out:
        out.write(PROGRAM.replace("BODY", "\n".join(body)))
    build = subprocess.run([mcs, "-nologo", "-langversion:5", "-out:" + executable, module, source],
                           capture_output=True, text=True)
    if build.returncode != 0:
        print(build.stdout + build.stderr + f"README C# snippets do not compile ({source})")
        return 1
    run = subprocess.run([mono, executable, os.path.abspath(library_folder)], capture_output=True,
                         text=True, encoding="utf-8", cwd=scratch, timeout=120)
    return readme_snippets.judge_program(found, run.returncode, run.stdout, run.stderr, "C#")


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:7]))
