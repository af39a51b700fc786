#!/usr/bin/env bash
# Installs, on Debian 12, everything the build and the tests need: the native
# toolchains, GoogleTest's sources, the 32-bit and 64-bit MinGW-w64 cross
# compilers and Wine for both (the i386 architecture for the 32-bit one),
# the sanitizer and libFuzzer runtimes, valgrind, Debian's packaging tools,
# mono for the C# host, Xvfb for the AutoHotkey host under Wine, pip for the
# PyPI packages (tools/install-python-packages.sh, into build/), and for the
# benchmarks Google Benchmark with the libraries they compare against
# (OpenSSL, modp_b64). Run as root.
#
#   tools/install-dependencies.sh          install what is missing
#   tools/install-dependencies.sh --check  install nothing; exit 0 when all is
#                                          there, 1 (naming what is not) otherwise
set -euo pipefail
packages=(
    cmake make g++ clang libclang-rt-14-dev binutils googletest libgtest-dev python3
    g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
    wine wine32:i386 wine64
    valgrind pkg-config llvm-14 dpkg-dev file lintian
    mono-mcs mono-runtime xvfb xauth python3-pip
    libbenchmark-dev libssl-dev libmodpbase64-dev
)

if [[ ${1:-} == --check ]]; then
    missing=()
    dpkg --print-foreign-architectures 2>/dev/null | grep -qx i386 || missing+=("the i386 architecture")
    for package in "${packages[@]}"; do
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
        [[ $status == "install ok installed" ]] || missing+=("$package")
    done
    status=0
    if [[ ${#missing[@]} -gt 0 ]]; then
        echo "not installed: ${missing[*]}"
        status=1
    fi
    "$(dirname "$0")/install-python-packages.sh" --check || status=1
    exit $status
fi

export DEBIAN_FRONTEND=noninteractive
dpkg --add-architecture i386
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
# Google Benchmark's sources for the Windows benchmarks, into the checkout's
# build/third_party/, without touching the system's apt configuration. Only
# tools/bench.sh --windows needs them, so a failed download leaves the build
# and the tests installable.
if ! "$(dirname "$0")/fetch-benchmark-sources.sh"; then
    echo "warning: no sources of Google Benchmark; tools/bench.sh --windows needs them" \
        "(run tools/fetch-benchmark-sources.sh later)" >&2
fi
# The PyPI packages last: they need pip from the packages above.
"$(dirname "$0")/install-python-packages.sh"
echo "dependencies installed"
