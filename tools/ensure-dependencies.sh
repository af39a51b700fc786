#!/usr/bin/env bash
# Sourced or run by tools/demo.sh and tools/test.sh: makes sure that what the
# build and the tests need is installed, and installs it when it is not, as
# root directly or through sudo. Without either it says what to run and fails.
set -euo pipefail
tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if ! command -v dpkg-query >/dev/null; then
    echo "this machine has no dpkg; the scripts expect Debian 12 (see README.md)" >&2
    exit 1
fi
if missing=$("$tools/install-dependencies.sh" --check); then
    exit 0
fi
echo "$missing"
if [[ $(id -u) -eq 0 ]]; then
    "$tools/install-dependencies.sh"
elif command -v sudo >/dev/null; then
    echo "installing them with sudo $tools/install-dependencies.sh"
    sudo "$tools/install-dependencies.sh"
else
    echo "run, as root: $tools/install-dependencies.sh" >&2
    exit 1
fi
