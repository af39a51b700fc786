#!/usr/bin/env bash
# Checks the three Python wheels that tools/package.sh made into WHEELS:
#
#   - WHEELS holds exactly tessora-VERSION-py3-none-manylinux*_x86_64.whl,
#     ...-win32.whl and ...-win_amd64.whl;
#   - each holds what check_wheel_contents.py expects, its RECORD true;
#   - the Linux wheel's libtessora.so.1 asks for no glibc symbol version
#     newer than its manylinux tag allows; each Windows wheel's Tessora.dll
#     is a PE image of its bitness;
#   - the Linux wheel installs with pip into a new virtual environment of
#     PYTHON, where the module's suite (tests/hosts/python, every test file)
#     passes against the installed package, with no TESSORA_LIBRARY, and
#     `python -m tessora` encodes a file as coreutils base64 does and decodes
#     it back;
#   - pip installs each Windows wheel for its platform into a folder, leaving
#     tessora/Tessora.dll there.
#
# usage: check_wheels.sh WHEELS WORK SOURCE VERSION PYTHON
# pip is PYTHON's own (`PYTHON -m pip --python`), and runs with --no-index.
# Prints every problem it finds and exits with 1 if there was any.
set -u

if [ $# -ne 5 ]; then
    echo "usage: $0 WHEELS WORK SOURCE VERSION PYTHON" >&2
    exit 2
fi
wheels=$1 work=$2 source=$3 version=$4 python=$5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# problem MESSAGE...
source "$here/problems.sh"

rm -rf "$work"
mkdir -p "$work"
# Whatever the caller's Python setup, pip and the suite see none of it.
unset PYTHONPATH TESSORA_LIBRARY PIP_CONFIG_FILE VIRTUAL_ENV
export PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_CACHE_DIR=1 PIP_ROOT_USER_ACTION=ignore PYTHONDONTWRITEBYTECODE=1

prefix=tessora-$version-py3-none
linux=$(find "$wheels" -maxdepth 1 -name "$prefix-manylinux*_x86_64.whl" -printf '%f\n')
present=$(find "$wheels" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
expected=$(printf '%s\n' "${linux:-$prefix-manylinux_<version>_x86_64.whl}" "$prefix-win32.whl" \
    "$prefix-win_amd64.whl" | sort)
if [ "$present" != "$expected" ]; then
    problem "$wheels holds other things than the three wheels:"
    diff <(echo "$expected") <(echo "$present") | sed -n 's/^[<>]/  &/p'
fi

contents() {
    "$python" "$here/check_wheel_contents.py" "$wheels/$1" "$version" "$2" "$3" "$source/hosts/tessora.py" ||
        problem "$1 does not hold what it should (above)"
}

# --- Linux --------------------------------------------------------------------
if [ -n "$linux" ] && [ -f "$wheels/$linux" ]; then
    contents "$linux" manylinux libtessora.so.1
    # manylinux_2_17 or manylinux2014 (which is 2.17): the newest glibc the tag allows.
    allowed=$(sed -nE 's/.*manylinux_2_([0-9]+)_.*/\1/p; s/.*manylinux2014_.*/17/p' <<<"$linux" | head -n 1)
    "$python" -m zipfile -e "$wheels/$linux" "$work/linux-unpacked"
    library=$work/linux-unpacked/tessora/libtessora.so.1
    newest=$(objdump -T "$library" | grep -oE 'GLIBC_2\.[0-9]+' | sed 's/GLIBC_2\.//' | sort -n | tail -n 1)
    if [ -z "$allowed" ] || [ -z "$newest" ] || [ "$newest" -gt "$allowed" ]; then
        problem "$linux: libtessora.so.1 asks for GLIBC_2.${newest:-?}, its tag allows 2.${allowed:-?}"
    fi

    venv=$work/venv
    if ! "$python" -m venv --without-pip "$venv" >"$work/venv.log" 2>&1 ||
       ! "$python" -m pip --python "$venv/bin/python" install --no-index "$wheels/$linux" \
           >"$work/pip-linux.log" 2>&1; then
        cat "$work/venv.log" "$work/pip-linux.log" 2>/dev/null
        problem "$linux does not install into a new virtual environment"
    else
        if ldconfig -p | grep -q libtessora; then
            echo "note: this machine has a libtessora of its own; the suite checks the package loads its own"
        fi
        # The suite's support module insists on the installed package and
        # the library beside it (TESSORA_TEST_INSTALLED).
        suite=$(cd "$source/tests/hosts/python" && ls test_*.py | sed 's/\.py$//')
        if ! (cd "$source/tests/hosts/python" &&
              TESSORA_TEST_INSTALLED=1 "$venv/bin/python" -B -m unittest $suite) >"$work/suite.log" 2>&1; then
            tail -n 40 "$work/suite.log"
            problem "the Python suite fails against the installed $linux (whole output: $work/suite.log)"
        fi
        # Random bytes, so that every byte value and each final group length shows.
        head -c 1000 /dev/urandom >"$work/data"
        base64 "$work/data" >"$work/data.expected"
        if ! (cd "$work" && "$venv/bin/python" -m tessora data >data.b64 2>cli.log &&
              "$venv/bin/python" -m tessora -d data.b64 >data.back 2>>cli.log); then
            cat "$work/cli.log"
            problem "python -m tessora fails in the virtual environment"
        elif ! cmp -s "$work/data.b64" "$work/data.expected" || ! cmp -s "$work/data.back" "$work/data"; then
            problem "python -m tessora does not encode as base64 does or decode back (in $work)"
        fi
    fi
fi

# --- Windows ------------------------------------------------------------------
# windows PLATFORM PE-FORMAT MACHINE, the last two as `file` words them
windows() {
    local wheel=$prefix-$1.whl target=$work/$1
    [ -f "$wheels/$wheel" ] || return 0
    contents "$wheel" "$1" Tessora.dll
    "$python" -m zipfile -e "$wheels/$wheel" "$work/$1-unpacked"
    file -b "$work/$1-unpacked/tessora/Tessora.dll" | grep -q "^$2 (DLL) .*$3 .*for MS Windows" ||
        problem "$wheel: Tessora.dll is $(file -b "$work/$1-unpacked/tessora/Tessora.dll"), not a $2 $3 DLL"
    if ! "$python" -m pip install --no-index --find-links "$wheels" --platform "$1" --only-binary=:all: \
            --target "$target" tessora >"$work/pip-$1.log" 2>&1; then
        cat "$work/pip-$1.log"
        problem "pip does not install $wheel for $1"
    elif ! cmp -s "$target/tessora/Tessora.dll" "$work/$1-unpacked/tessora/Tessora.dll"; then
        problem "pip installed $wheel for $1 without its Tessora.dll in $target/tessora"
    fi
}
windows win32 "PE32 executable" "Intel 80386"
windows win_amd64 "PE32+ executable" x86-64

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s) with the wheels in $wheels; the work is in $work"
    exit 1
fi
rm -rf "$work"
echo "$wheels: three wheels, each as pip installs it, the Linux one passing the Python suite:"
find "$wheels" -mindepth 1 -maxdepth 1 -printf '  %f\n' | sort
