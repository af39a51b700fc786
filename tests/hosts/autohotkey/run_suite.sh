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

source "$here/require_interpreter.sh" "$interpreter" wine winepath xvfb-run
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
# The interpreter needs a display for its hidden window, and a Wine session
# takes the display of the process that started it: one started by a console
# program without DISPLAY leaves the interpreter none, and it exits with 2 at
# once, before printing anything. So it waits for the session of any other
# Windows program to end (ctest runs this test alone) and, should one start
# in between, tries again. A dialog would wait forever, hence /ErrorStdOut
# and the time limit.
for attempt in 1 2 3; do
    timeout 120 wineserver -w
    (cd "$scratch" && timeout 240 xvfb-run -a "$root/tools/wine-run.sh" wine "$interpreter" /ErrorStdOut "$suite" "$dll") \
        >"$log" 2>&1
    status=$?
    if [[ $status -ne 2 ]] || grep -aq '^AutoHotkey ' "$log"; then
        break
    fi
    echo "run_suite.sh: the interpreter exited with 2 before its first line (attempt $attempt of 3)"
done
grep -av '^X connection to .* broken' "$log"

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
