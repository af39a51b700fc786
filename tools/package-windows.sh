#!/usr/bin/env bash
# Builds the 32-bit DLL in build/windows (Release) and its release archive,
# build/windows/Tessora-<version>-win32.zip: Tessora.dll, tessora.h,
# tessora.def, libTessora.dll.a (MinGW), Tessora.lib (MSVC; left out when
# llvm-dlltool is missing), README.md and LICENSE.
# Extra arguments go to the CMake configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/windows

for tool in cmake i686-w64-mingw32-g++; do
    if ! command -v "$tool" >/dev/null; then
        echo "missing: $tool; install the dependencies first: sudo $root/tools/install-dependencies.sh" >&2
        exit 1
    fi
done

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" "$@" >/dev/null
cmake --build "$build" --target tessora_release_zip -j "$(nproc)"
zip=$(ls -t "$build"/Tessora-*-win32.zip | head -n 1)
cmake -E tar tf "$zip"
echo "release archive: $zip"
