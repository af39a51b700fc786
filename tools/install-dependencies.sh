#!/usr/bin/env bash
# Installs, on Debian 12, everything the build and the tests need: the native
# toolchains, GoogleTest's sources, the 32-bit MinGW-w64 cross compiler and
# 32-bit Wine, the sanitizer and libFuzzer runtimes, valgrind, mono for the
# C# example host, and for the
# benchmarks Google Benchmark with the libraries
# they compare against (OpenSSL, modp_b64). Run as root.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
dpkg --add-architecture i386
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
    cmake make g++ clang libclang-rt-14-dev binutils googletest libgtest-dev python3 \
    g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 \
    wine wine32:i386 wine64 \
    valgrind pkg-config llvm-14 dpkg-dev file \
    mono-mcs mono-runtime \
    libbenchmark-dev libssl-dev libmodpbase64-dev >/dev/null
# Google Benchmark's sources for the Windows benchmarks, into the checkout's
# build/third_party/, without touching the system's apt configuration.
"$(dirname "$0")/fetch-benchmark-sources.sh"
echo "dependencies installed"
