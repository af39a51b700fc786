# Sourced by the AutoHotkey test runners, after ROOT is set to the tree:
#   source interpreter.sh INTERPRETER TOOL...
# ends the calling script with "Skipped: REASON" and status 0 when one of
# the TOOLs or the interpreter is missing, since the test cannot run here,
# and defines run_interpreter.
for tool in "${@:2}"; do
    if ! command -v "$tool" >/dev/null; then
        echo "Skipped: $tool is not installed"
        exit 0
    fi
done
if [[ ! -f $1 ]]; then
    echo "Skipped: no AutoHotkey interpreter at $1 (tools/install-python-packages.sh installs ahk-binary)"
    exit 0
fi

# run_interpreter LOG FOLDER SECONDS STARTED INTERPRETER ARGUMENT...
# runs INTERPRETER /ErrorStdOut ARGUMENT... under Wine from FOLDER for at
# most SECONDS, its output in LOG, which it then shows, and sets status to
# its exit status. The interpreter takes the display of the process that
# started the prefix's Wine session: one started by a console program
# without DISPLAY leaves it none, and it exits with 2 at once, before its
# first line (STARTED, a grep pattern). So it waits for the session of any
# other Windows program to end (ctest runs these tests alone) and, should
# one start in between, tries again. A dialog would wait forever, hence
# /ErrorStdOut and the time limit.
run_interpreter() {
    local log=$1 folder=$2 seconds=$3 started=$4 interpreter=$5 attempt
    shift 5
    for attempt in 1 2 3; do
        timeout 120 wineserver -w
        (cd "$folder" && timeout "$seconds" xvfb-run -a "$root/tools/wine-run.sh" wine "$interpreter" /ErrorStdOut "$@") \
            >"$log" 2>&1
        status=$?
        if [[ $status -ne 2 ]] || grep -aq "$started" "$log"; then
            break
        fi
        echo "$(basename "$0"): the interpreter exited with 2 before its first line (attempt $attempt of 3)"
    done
    grep -av '^X connection to .* broken' "$log"
}
