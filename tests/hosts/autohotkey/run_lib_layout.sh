#!/usr/bin/env bash
# Lays out SCRATCH as the AutoHotkey part of an unpacked win64 release zip,
# Lib\Tessora.ahk (TREE's hosts/Tessora.ahk) and Lib\x64\Tessora.dll, puts
# lib_layout/include_from_lib.ahk beside that Lib folder and runs it under
# Wine with the 64-bit AutoHotkey; it must end with its "all checks right"
# line and a zero exit status.
#
# Usage: run_lib_layout.sh TREE INTERPRETER DLL-FOLDER SCRATCH
#
# Prints "Skipped: REASON" and succeeds when Wine, xvfb-run or the
# interpreter is missing.
set -uo pipefail
tree=$1 interpreter=$2 dll_folder=$3 scratch=$4
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)

source "$here/require_interpreter.sh" "$interpreter" wine wineserver xvfb-run
source "$root/tools/wine-env.sh"
# Wine runs it from SCRATCH.
interpreter=$(realpath "$interpreter")

rm -rf "$scratch"
mkdir -p "$scratch/Lib/x64"
cp "$tree/hosts/Tessora.ahk" "$scratch/Lib/Tessora.ahk"
cp "$dll_folder/Tessora.dll" "$scratch/Lib/x64/Tessora.dll"
cp "$here/lib_layout/include_from_lib.ahk" "$scratch/include_from_lib.ahk"
log=$scratch.log
# Drive Z: of the prefix is /. The interpreter needs a Wine session started
# with a display, hence the wait for any other one to end and the retry
# (see run_suite.sh); a dialog would wait forever, hence /ErrorStdOut and
# the time limit.
script='Z:'$(realpath "$scratch/include_from_lib.ahk" | tr / '\\')
for attempt in 1 2 3; do
    timeout 60 wineserver -w
    (cd "$scratch" && timeout 60 xvfb-run -a "$root/tools/wine-run.sh" wine "$interpreter" /ErrorStdOut "$script") \
        >"$log" 2>&1
    status=$?
    if [[ $status -ne 2 ]] || grep -aq '^ok \|^FAIL' "$log"; then
        break
    fi
    echo "run_lib_layout.sh: the interpreter exited with 2 before its first line (attempt $attempt of 3)"
done
grep -av '^X connection to .* broken' "$log"

if ((status != 0)) || ! grep -aq '^lib layout: all checks right' "$log"; then
    echo "run_lib_layout.sh: #Include <Tessora> from beside a Lib folder failed (exit status $status)"
    exit 1
fi
