#!/usr/bin/env bash
# Makes every release archive with one command, into build/release/:
#
#   Tessora-<version>-win32.zip     the 32-bit DLL   } at the top level of each, no folder:
#   Tessora-<version>-win64.zip     the x86-64 DLL   } Tessora.dll (stripped), tessora.h,
#                                     tessora_import.def (what the import libraries are made from),
#                                     libTessora.dll.a (MinGW), Tessora.lib (MSVC),
#                                     README.md, LICENSE, and the files of hosts/ if any
#   tessora-<version>-Linux-x86_64.tar.gz
#                                   one folder of that name: lib/libtessora.so* (stripped),
#                                     lib/cmake/Tessora/, lib/pkgconfig/tessora.pc,
#                                     include/tessora.h, share/doc/tessora/README.md and
#                                     LICENSE, share/tessora/hosts/
#   libtessora1_<version>_amd64.deb     under /usr: the library and its SONAME link, the
#                                     documents and the host modules
#   libtessora-dev_<version>_amd64.deb  the header, the libtessora.so link, the CMake
#                                     package and tessora.pc; depends on libtessora1 (= <version>)
#   SHA256SUMS                      of all of them: cd build/release && sha256sum -c SHA256SUMS
#
# Each target is built afresh, the library alone (Release, no tests), in
# build/package-linux, build/package-win32 and build/package-win64; CPack
# makes the archives from the install rules (cmake/Packaging.cmake). Every
# archive is then checked as the test suite checks it (tests/package/), the
# Windows ones with a program linked against them run under Wine, and
# build/release/ is filled only when all of them pass. Extra arguments go to
# the three CMake configure steps.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
release=$root/build/release
checks=$root/tests/package

for tool in cmake cpack i686-w64-mingw32-g++ x86_64-w64-mingw32-g++ llvm-dlltool wine \
            dpkg-deb dpkg-shlibdeps file pkg-config sha256sum; do
    if ! command -v "$tool" >/dev/null; then
        echo "missing: $tool; install the dependencies first: sudo $root/tools/install-dependencies.sh" >&2
        exit 1
    fi
done

# Whatever stops the script, the last line says which step it was.
step="starting"
trap 'status=$?; [[ $status -eq 0 ]] || echo "tools/package.sh: FAILED while $step (exit status $status)" >&2' EXIT
# A release left from an earlier run must not pass for this one's. A fresh
# clone has no build/ folder yet for the logs written beside each build.
rm -rf "$release"
mkdir -p "$root/build"

cache() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

# build NAME [CMAKE ARGUMENTS...]: a fresh build of the library alone and its
# packages in build/package-NAME/packages.
build() {
    local build=$root/build/package-$1
    shift
    echo "== $build"
    rm -rf "$build"
    step="configuring $build (log: $build.configure.log)"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTESSORA_BUILD_TESTS=OFF \
        -DTESSORA_BUILD_EXAMPLES=OFF -DTESSORA_BUILD_BENCHMARKS=OFF "$@" >"$build.configure.log" 2>&1 ||
        { cat "$build.configure.log" >&2; exit 1; }
    step="building $build (log: $build.build.log)"
    cmake --build "$build" -j "$(nproc)" >"$build.build.log" 2>&1 || { cat "$build.build.log" >&2; exit 1; }
    step="making the packages of $build"
    bash "$checks/make_packages.sh" cpack "$build" "$build/packages"
}

# The Windows archives: the consumer runs under Wine, in the checkout's
# prefix (tools/wine-env.sh).
windows() {
    local name=$1 triplet=$2 machine=$3 build=$root/build/package-$1
    shift 3
    build "$name" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$triplet.cmake" "$@"
    step="checking the $name zip in $build/packages"
    bash "$checks/check_release_zip.sh" "$build/packages" "$build" "$build/check" "$root" \
        "$(cache "$build" CMAKE_PROJECT_VERSION)" "$name" "$machine" "$build/bin/Tessora.lib" \
        "$(cache "$build" CMAKE_OBJDUMP)" cmake "$(cache "$build" TESSORA_MINGW_GCC)" \
        "$root/tools/wine-run.sh" wine
}

linux() {
    local build=$root/build/package-linux
    build linux "$@"
    local arguments=("$root" "$(cache "$build" CMAKE_INSTALL_LIBDIR)" "$(cache "$build" CMAKE_INSTALL_INCLUDEDIR)"
                     cmake "$(cache "$build" CMAKE_C_COMPILER)" pkg-config "$(cache "$build" CMAKE_PROJECT_VERSION)")
    step="checking the Linux tarball in $build/packages"
    bash "$checks/check_linux_tarball.sh" "$build/packages" "$build/check-tarball" "${arguments[@]}" "$(uname -m)"
    step="checking the Debian packages in $build/packages"
    bash "$checks/check_debian_packages.sh" "$build/packages" "$build/check-debian" "${arguments[@]}"
}

step="setting up Wine (tools/wine-env.sh)"
source "$root/tools/wine-env.sh"
windows win32 i686-w64-mingw32 i386 "$@"
windows win64 x86_64-w64-mingw32 x86-64 "$@"
linux "$@"

echo "== $release"
step="filling $release"
mkdir -p "$release"
for name in win32 win64 linux; do
    find "$root/build/package-$name/packages" -mindepth 1 -maxdepth 1 -type f -exec cp {} "$release/" \;
done
# Sorted by name, so that the same packages give the same file; summed
# before SHA256SUMS exists, which must not list itself.
sums=$(cd "$release" && find . -mindepth 1 -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort | xargs sha256sum)
echo "$sums" >"$release/SHA256SUMS"
step="checking $release"
bash "$checks/check_release_folder.sh" "$release" "$(cache "$root/build/package-linux" CMAKE_PROJECT_VERSION)" \
    "$(uname -m)" "$(dpkg --print-architecture)"
step="done"
