#!/usr/bin/env bash
# Sourced or run by tools/demo.sh and tools/test.sh: makes sure that what the
# build and the tests need is installed, and installs it when it is not.
# Only missing Debian packages need root (directly, or through sudo; without
# either it says what to run and fails); what goes into the checkout's build/
# folder (the PyPI packages, Google Benchmark's sources) is installed as the
# user who runs this, never through sudo.
set -euo pipefail
tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if ! command -v dpkg-query >/dev/null; then
    echo "this machine has no dpkg; the scripts expect Debian 12 (see README.md)" >&2
    exit 1
fi
if "$tools/install-dependencies.sh" --check >/dev/null; then
    exit 0
fi
if ! missing=$("$tools/install-dependencies.sh" --check-system); then
    echo "$missing"
    if [[ $(id -u) -eq 0 ]]; then
        "$tools/install-dependencies.sh" --system
    elif command -v sudo >/dev/null; then
        echo "installing them with sudo $tools/install-dependencies.sh --system"
        sudo "$tools/install-dependencies.sh" --system
    else
        echo "run, as root: $tools/install-dependencies.sh --system" >&2
        exit 1
    fi
fi
"$tools/install-dependencies.sh" --checkout
