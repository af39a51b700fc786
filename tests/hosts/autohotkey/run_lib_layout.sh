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

source "$here/interpreter.sh" "$interpreter" wine wineserver xvfb-run
source "$root/tools/wine-env.sh"
# Wine runs it from SCRATCH.
interpreter=$(realpath "$interpreter")

rm -rf "$scratch"
mkdir -p "$scratch/Lib/x64"
cp "$tree/hosts/Tessora.ahk" "$scratch/Lib/Tessora.ahk"
cp "$dll_folder/Tessora.dll" "$scratch/Lib/x64/Tessora.dll"
cp "$here/lib_layout/include_from_lib.ahk" "$scratch/include_from_lib.ahk"
log=$scratch.log
# Drive Z: of the prefix is /.
script='Z:'$(realpath "$scratch/include_from_lib.ahk" | tr / '\\')
run_interpreter "$log" "$scratch" 60 '^ok \|^FAIL' "$interpreter" "$script"

if ((status != 0)) || ! grep -aq '^lib layout: all checks right' "$log"; then
    echo "run_lib_layout.sh: #Include <Tessora> from beside a Lib folder failed (exit status $status)"
    exit 1
fi
