#!/usr/bin/env bash
# tools/wine-run.sh reruns a program only when the emulator died of a signal,
# and passes every other status on unchanged. A stand-in emulator plays the
# part of Wine: it counts its runs in a file and ends each in a given way.
#   check_wine_run.sh WINE_RUN_SH
set -uo pipefail
wine_run=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stand-in: ends run N the way line N of its script file says, either
# "exit CODE" or "signal NAME".
cat > "$work/emulator" <<'STANDIN'
#!/usr/bin/env bash
count=$(( $(cat "$STANDIN_RUNS" 2>/dev/null || echo 0) + 1 ))
echo "$count" > "$STANDIN_RUNS"
read -r how value < <(sed -n "${count}p" "$STANDIN_SCRIPT")
if [[ $how == signal ]]; then kill -s "$value" $$; fi
exit "$value"
STANDIN
chmod +x "$work/emulator"

failures=0
# expect NAME "ENDINGS" STATUS RUNS: the stand-in ends its runs as ENDINGS
# (comma-separated), and wine-run.sh must end with STATUS after RUNS runs.
expect() {
    local name=$1 endings=$2 status=$3 runs=$4
    tr ',' '\n' <<< "$endings" > "$work/script"
    rm -f "$work/runs"
    STANDIN_SCRIPT="$work/script" STANDIN_RUNS="$work/runs" \
        "$wine_run" "$work/emulator" program.exe 2>"$work/stderr"
    local got=$?
    local ran
    ran=$(cat "$work/runs")
    if [[ $got != "$status" || $ran != "$runs" ]]; then
        echo "FAIL $name: status $got after $ran runs, expected $status after $runs"
        cat "$work/stderr"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

expect "success is passed on"                  "exit 0"                                0   1
expect "a failing test is not rerun"           "exit 1"                                1   1
expect "a Windows access violation is not rerun" "exit 5"                              5   1
expect "an unhandled STATUS_NO_MEMORY is not rerun" "exit 23"                          23  1
expect "a crash of Wine is rerun"              "signal SEGV,exit 0"                    0   2
expect "a rerun's failure is passed on"        "signal SEGV,exit 1"                    1   2
expect "three crashes end it"                  "signal SEGV,signal ABRT,signal SEGV,exit 0" 139 3

if ((failures > 0)); then
    echo "$failures case(s) failed"
    exit 1
fi
