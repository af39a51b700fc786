#!/usr/bin/env bash
# Runs bench/autohotkey/tessora_bench.ahk (the encoders) and
# tessora_bench_lines.ahk (lines, base64url) with the 64-bit AutoHotkey v2 of
# build/python-packages under Wine, against the 64-bit DLL of
# build/windows-x64 (or DLL-FOLDER), and prints their tables.
#
# Usage: bench/autohotkey/run.sh [DLL-FOLDER [RUNS]]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dll_folder=${1:-$root/build/windows-x64/bin}
runs=${2:-7}
interpreter=$root/build/python-packages/Scripts/AutoHotkeyV2.exe
for tool in wine xvfb-run; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
[[ -f $interpreter ]] || { echo "no $interpreter: run tools/install-python-packages.sh first" >&2; exit 1; }
[[ -f $dll_folder/Tessora.dll ]] || { echo "no $dll_folder/Tessora.dll: build the x86-64 DLL first" >&2; exit 1; }
source "$root/tools/wine-env.sh"
windows_path() {
    local path
    path=$(realpath "$1")
    printf 'Z:%s' "${path//\//\\}"
}
# The interpreter needs a display for its hidden window (see
# tests/hosts/autohotkey/run_suite.sh); a dialog would wait forever, hence
# /ErrorStdOut and the time limit.
for script in tessora_bench.ahk tessora_bench_lines.ahk; do
    timeout 120 wineserver -w
    timeout 600 xvfb-run -a "$root/tools/wine-run.sh" wine "$interpreter" /ErrorStdOut \
        "$(windows_path "$root/bench/autohotkey/$script")" "$(windows_path "$dll_folder")" "$runs" 2>&1 |
        grep -av '^X connection to .* broken'
done
