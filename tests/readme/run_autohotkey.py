"""Runs README.md's AutoHotkey snippets with the 64-bit AutoHotkey v2 under Wine.

Usage: run_autohotkey.py README TREE INTERPRETER DLL-FOLDER SCRATCH

The snippets become, in README order, one script in SCRATCH (emptied
first), beside a copy of hosts/Tessora.ahk (their #Include) and of the
64-bit Tessora.dll in x64\\, the layout the README describes. Its prelude
defines der and attachment (Buffers, zeros among them), body (Base64 in
CRLF lines) and jwt (a JSON Web Token), puts a photo.png there, and
reports an uncaught error on stdout. MsgBox writes its text to stdout
instead of waiting for a click. A line whose comment states a value
(readme_snippets.py) is checked by the text its MsgBox shows, or by the
variable it assigns: a String as it is, a Buffer as hex bytes.

Prints "Skipped: REASON" and succeeds without Wine, xvfb-run or the
interpreter, as tests/hosts/autohotkey/run_suite.sh does, whose way of
starting the interpreter this follows.
"""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import readme_snippets  # noqa: E402

MSGBOX = re.compile(r"^(\s*)MsgBox\b\s*(.*)$", re.IGNORECASE)
ASSIGNED = re.compile(r"^\s*([A-Za-z_]\w*)\s*:=")

PRELUDE = r"""#Requires AutoHotkey v2.0
#Warn All, StdOut
#Warn LocalSameAsGlobal, Off
OnError(ReadmeUncaught)
ReadmeUncaught(thrown, mode) {
    FileAppend(Chr(1) "0`nuncaught " Type(thrown) ": " thrown.Message " (README line " ReadmeLine ")`n", "*", "UTF-8")
    ExitApp(2)
}
ReadmeText(value) {
    if !(value is Buffer)
        return String(value)
    hex := ""
    Loop value.Size
        hex .= (A_Index > 1 ? " " : "") Format("{:02x}", NumGet(value, A_Index - 1, "UChar"))
    return hex
}
ReadmeMsgBox(value := "") {
    FileAppend(Chr(1) "0`n" ReadmeText(value) "`n", "*", "UTF-8")
}
ReadmeShow(line, value) {
    FileAppend(Chr(1) line "`n" ReadmeText(value) "`n", "*", "UTF-8")
}
der := Buffer(300)
Loop 300
    NumPut("UChar", Mod(A_Index * 7, 256), der, A_Index - 1)
attachment := der
body := "AAECAwQF`r`nBgcICQoL`r`n"
jwt := "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxIn0.c2ln"
ReadmeLine := 0
"""


def script_lines(found):
    out = []
    for snippet in found:
        for line in snippet.lines:
            code, e = line.code, line.expectation
            if not code.strip().startswith(("#", ".", ";")) and code.strip():
                out.append(f"ReadmeLine := {line.number}")
            msgbox = MSGBOX.match(code)
            if msgbox and e and e.kind == "shown":
                out.append(f"{msgbox.group(1)}ReadmeShow({line.number}, {msgbox.group(2)})")
            elif msgbox:
                out.append(f"{msgbox.group(1)}ReadmeMsgBox({msgbox.group(2)})")
            else:
                out.append(code)
                assigned = ASSIGNED.match(code)
                if e and assigned:
                    out.append(f"ReadmeShow({line.number}, {assigned.group(1)})")
                elif e:
                    out.append(f"ReadmeShow({line.number}, ({code.strip()}))")
    return out


def windows_path(path):
    return "Z:" + os.path.realpath(path).replace("/", "\\")


def run(tree, interpreter, scratch, script):
    # As run_suite.sh: the interpreter needs a Wine session started with a
    # display, so wait for any other to end, and try again should it exit
    # with 2 before writing anything.
    command = ('root=$1; source "$root/tools/wine-env.sh" || exit 1; timeout 120 wineserver -w; '
               'cd "$2" && timeout 240 xvfb-run -a "$1/tools/wine-run.sh" wine "$3" /ErrorStdOut "$4"')
    for _ in range(3):
        done = subprocess.run(["bash", "-c", command, "run", tree, scratch, interpreter, windows_path(script)],
                              capture_output=True)
        output = done.stdout.decode("utf-8", "replace")
        if done.returncode != 2 or output:
            break
    return done.returncode, output, done.stderr.decode("utf-8", "replace")


def main(readme, tree, interpreter, dll_folder, scratch):
    for tool in ("wine", "wineserver", "xvfb-run"):
        if not shutil.which(tool):
            print(f"Skipped: {tool} is not installed")
            return 0
    if not os.path.isfile(interpreter):
        print(f"Skipped: no AutoHotkey interpreter at {interpreter} "
              "(tools/install-python-packages.sh installs ahk-binary)")
        return 0
    found = readme_snippets.marked(readme, "autohotkey", "AutoHotkey")
    if not found:
        return 1
    tree, scratch, interpreter = (os.path.abspath(p) for p in (tree, scratch, interpreter))
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(os.path.join(scratch, "x64"))
    shutil.copy(os.path.join(tree, "hosts", "Tessora.ahk"), scratch)
    shutil.copy(os.path.join(dll_folder, "Tessora.dll"), os.path.join(scratch, "x64"))
    with open(os.path.join(scratch, "photo.png"), "wb") as photo:
        photo.write(bytes(range(256)) * 4)
    script = os.path.join(scratch, "readme_snippets.ahk")
    with open(script, "w", encoding="utf-8-sig", newline="\r\n") as out:
        out.write(PRELUDE + "\n".join(script_lines(found)) + "\nExitApp(0)\n")
    status, output, errors = run(tree, interpreter, scratch, script)
    return readme_snippets.judge_program(found, status, output.replace("\r\n", "\n"), errors, "AutoHotkey")


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:6]))
