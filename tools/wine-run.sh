#!/usr/bin/env bash
# Runs a Windows program under Wine for the test suites, and runs it again
# when Wine itself died of a Unix signal.
#
# Wine 8 sometimes crashes while a process exits, most often on a loaded
# machine: a thread's teardown in its Unix-side ntdll takes a signal and
# faults in pthread_getspecific, after the program has finished and printed
# its results. The program cannot cause that death: a fault in Windows code
# becomes a Windows exception, and an unhandled one ends the process with an
# exit code (0xC0000005 gives 5), never with a signal. So a death by signal is
# retried, twice at most, and said so on stderr; every other status, failures
# included, is passed on as it is. No test program exits with a code of 129
# to 159 on its own, which is how the shell reports a signal.
#
# Usage: wine-run.sh WINE PROGRAM [ARGUMENTS...]
set -uo pipefail

wine=$1
shift
attempts=3

for ((attempt = 1; ; ++attempt)); do
    "$wine" "$@"
    status=$?
    if ((status <= 128 || status >= 160 || attempt == attempts)); then
        exit "$status"
    fi
    echo "wine-run.sh: Wine died of signal $((status - 128)) running $1 (attempt $attempt of $attempts); running it again" >&2
done
