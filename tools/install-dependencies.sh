#!/usr/bin/env bash
# Installs, on Debian 12, everything the build and the tests need: the native
# toolchains, GoogleTest's sources, the 32-bit and 64-bit MinGW-w64 cross
# compilers and Wine for both (the i386 architecture for the 32-bit one),
# the sanitizer and libFuzzer runtimes, valgrind, Debian's packaging tools,
# mono for the C# host, Xvfb for the AutoHotkey host under Wine, pip and venv
# for the PyPI packages (tools/install-python-packages.sh, into build/) and
# the wheel tests, and for the benchmarks Google Benchmark with the libraries
# they compare against (OpenSSL, modp_b64).
#
# Two parts: the Debian packages, which need root, and what goes into the
# checkout's build/ folder (Google Benchmark's sources, the PyPI packages),
# which needs none. Run as root, the second part runs as the user who owns
# the checkout, so that nothing in it ends up belonging to root.
#
#   tools/install-dependencies.sh                 install what is missing (as root:
#                                                 apt-get runs only when a Debian
#                                                 package is missing)
#   tools/install-dependencies.sh --system        the Debian packages only (root)
#   tools/install-dependencies.sh --checkout      build/'s part only (no root)
#   tools/install-dependencies.sh --check         install nothing; exit 0 when all is
#                                                 there, 1 (naming what is not) otherwise
#   tools/install-dependencies.sh --check-system  the same for the Debian packages only
set -euo pipefail
packages=(
    cmake make g++ clang libclang-rt-14-dev binutils googletest libgtest-dev python3
    g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
    wine wine32:i386 wine64
    valgrind pkg-config llvm-14 dpkg-dev file lintian
    mono-mcs mono-runtime xvfb xauth python3-pip python3-venv
    libbenchmark-dev libssl-dev libmodpbase64-dev
)

tools=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$tools")

missing_system() {
    dpkg --print-foreign-architectures 2>/dev/null | grep -qx i386 || echo "the i386 architecture"
    local package status
    for package in "${packages[@]}"; do
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
        [[ $status == "install ok installed" ]] || echo "$package"
    done
}

install_system() {
    if [[ $(id -u) -ne 0 ]]; then
        echo "installing Debian packages needs root: sudo $tools/install-dependencies.sh --system" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    dpkg --add-architecture i386
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
}

# Runs a command as the owner of the checkout: root that installs for a
# user's checkout (sudo, or a root shell) must not leave root's files in it.
as_checkout_owner() {
    local owner
    owner=$(stat -c %u "$root")
    if [[ $(id -u) -ne 0 || $owner -eq 0 ]]; then
        "$@"
        return
    fi
    local group home
    group=$(stat -c %g "$root")
    home=$(getent passwd "$owner" | cut -d: -f6 || true)
    [[ -n $home && -d $home ]] || home=$root/build
    env HOME="$home" setpriv --reuid="$owner" --regid="$group" --clear-groups -- "$@"
}

install_checkout() {
    # Google Benchmark's sources for the Windows benchmarks, into the
    # checkout's build/third_party/, without touching the system's apt
    # configuration. Only tools/bench.sh --windows needs them, so a failed
    # download leaves the build and the tests installable.
    if ! as_checkout_owner "$tools/fetch-benchmark-sources.sh"; then
        echo "warning: no sources of Google Benchmark; tools/bench.sh --windows needs them" \
            "(run tools/fetch-benchmark-sources.sh later)" >&2
    fi
    # The PyPI packages need pip from the Debian packages.
    as_checkout_owner "$tools/install-python-packages.sh"
}

case ${1:-} in
    --check|--check-system)
        missing=$(missing_system)
        status=0
        if [[ -n $missing ]]; then
            echo "not installed: $(echo $missing)"
            status=1
        fi
        [[ $1 == --check-system ]] || "$tools/install-python-packages.sh" --check || status=1
        exit $status
        ;;
    --system)
        install_system
        echo "Debian packages installed"
        ;;
    --checkout)
        install_checkout
        echo "build/ dependencies installed"
        ;;
    "")
        [[ -z $(missing_system) ]] || install_system
        install_checkout
        echo "dependencies installed"
        ;;
    *)
        echo "usage: $0 [--system|--checkout|--check|--check-system]" >&2
        exit 2
        ;;
esac
