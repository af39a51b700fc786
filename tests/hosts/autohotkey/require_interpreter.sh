# Sourced by the AutoHotkey test runners:
#   source require_interpreter.sh INTERPRETER TOOL...
# ends the calling script with "Skipped: REASON" and status 0 when one of
# the TOOLs or the interpreter is missing, since the test cannot run here.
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
