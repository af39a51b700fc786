#!/usr/bin/env bash
# Configures and builds the library, its examples and tests for both targets:
#   build/linux        libtessora.so with the system compiler
#   build/windows      Tessora.dll, 32-bit x86, with MinGW-w64
#   build/windows-x64  Tessora.dll, x86-64, with MinGW-w64
# Extra arguments go to both CMake configure steps.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

for tool in cmake i686-w64-mingw32-g++ x86_64-w64-mingw32-g++ wine; do
    if ! command -v "$tool" >/dev/null; then
        echo "missing: $tool; install the dependencies first: sudo $root/tools/install-dependencies.sh" >&2
        exit 1
    fi
done

cmake -S "$root" -B "$root/build/linux" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$root/build/linux" -j "$jobs"

cmake -S "$root" -B "$root/build/windows" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" "$@" >/dev/null
cmake --build "$root/build/windows" -j "$jobs"

cmake -S "$root" -B "$root/build/windows-x64" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake" "$@" >/dev/null
cmake --build "$root/build/windows-x64" -j "$jobs"
