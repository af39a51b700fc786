#!/usr/bin/env bash
# Runs tessora_test.ahk of a source tree under Wine with the 64-bit
# AutoHotkey and checks its end: "N passed, 0 failed" as the last such line,
# some cases passed, and a zero exit status. The suite is started from
# SCRATCH, which is emptied first and where it makes folders to load from.
#
# Usage: run_suite.sh TREE INTERPRETER DLL-FOLDER SCRATCH
#   TREE         the folder holding hosts/Tessora.ahk and tests/hosts/autohotkey/
#   INTERPRETER  AutoHotkeyV2.exe (64-bit)
#   DLL-FOLDER   the folder of the 64-bit Tessora.dll
#
# Prints "Skipped: REASON" and succeeds when Wine, xvfb-run or the
# interpreter is missing.
set -uo pipefail
tree=$1 interpreter=$2 dll_folder=$3 scratch=$4
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)

source "$here/interpreter.sh" "$interpreter" wine winepath xvfb-run
# The prefix of the test suite when ctest runs without tools/test.sh.
source "$root/tools/wine-env.sh"
# Windows paths through the prefix's drive Z:, which is /. winepath would
# start a Wine session without a display (see below).
if [[ $(readlink "$WINEPREFIX/dosdevices/z:") != / ]]; then
    echo "run_suite.sh: drive Z: of $WINEPREFIX is not /"
    exit 1
fi
windows_path() {
    local path
    path=$(realpath "$1")
    printf 'Z:%s' "${path//\//\\}"
}

rm -rf "$scratch"
mkdir -p "$scratch"
log=$scratch.log
suite=$(windows_path "$tree/tests/hosts/autohotkey/tessora_test.ahk")
dll=$(windows_path "$dll_folder")
# The interpreter needs a display for its hidden window (see
# interpreter.sh).
run_interpreter "$log" "$scratch" 240 '^AutoHotkey ' "$interpreter" "$suite" "$dll"

total=$(grep -aE '^[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
if [[ ! $total =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed ]]; then
    echo "run_suite.sh: the suite printed no total line (exit status $status)"
    exit 1
fi
passed=${BASH_REMATCH[1]} failed=${BASH_REMATCH[2]}
if ((status != 0 || failed != 0 || passed == 0)); then
    echo "run_suite.sh: $passed passed, $failed failed, exit status $status"
    exit 1
fi
