#!/usr/bin/env bash
# What a C host, a Python (ctypes) host and a C# host under mono see when
# the library runs out of memory on Linux: std::bad_alloc cannot pass back
# through the C interface or the runtime's native call, so each process ends
# with SIGABRT (exit status 134), the C++ runtime's "std::bad_alloc" message
# on its standard error. Each host caps its own address space right before
# one large call and prints "calling" first.
#
# usage: run.sh WORK CC INCLUDE_DIR LIBRARY PYTHON3 HOSTS_DIR MCS|- MONO|-
set -u
if [ $# -ne 8 ]; then
    echo "usage: $0 WORK CC INCLUDE_DIR LIBRARY PYTHON3 HOSTS_DIR MCS|- MONO|-" >&2
    exit 2
fi
work=$1 cc=$2 include=$3 library=$4 python=$5 hosts=$6 mcs=$7 mono=$8
here=$(cd "$(dirname "$0")" && pwd)
size=$((160 * 1024 * 1024))
rm -rf "$work" && mkdir -p "$work/lib" || exit 1
cp "$library" "$work/lib/libtessora.so.1" && ln -sf libtessora.so.1 "$work/lib/libtessora.so" || exit 1
problems=0

# expect_abort NAME COMMAND...: the command must print "calling" and then
# end by SIGABRT with "std::bad_alloc" on its standard error.
expect_abort() {
    local name=$1 status
    shift
    "$@" >"$work/$name.out" 2>"$work/$name.err"
    status=$?
    if ! grep -qx calling "$work/$name.out"; then
        echo "FAIL $name: never reached the call (exit status $status)"; sed 's/^/  /' "$work/$name.err" | head -5
        problems=$((problems + 1))
    elif [ "$status" -ne 134 ] || ! grep -q "std::bad_alloc" "$work/$name.err"; then
        echo "FAIL $name: exit status $status, wanted 134 with std::bad_alloc on standard error"
        sed 's/^/  /' "$work/$name.out" "$work/$name.err" | head -8
        problems=$((problems + 1))
    else
        echo "ok   $name: exit status 134, $(grep -m1 -o "terminate called after throwing an instance of 'std::bad_alloc'" "$work/$name.err")"
    fi
}

"$cc" -O1 -I"$include" "$here/oom_host.c" -L"$work/lib" -ltessora -Wl,-rpath,"$work/lib" -o "$work/oom_host" || exit 1
expect_abort c "$work/oom_host" "$size"
expect_abort python env TESSORA_LIBRARY="$work/lib/libtessora.so.1" PYTHONDONTWRITEBYTECODE=1 \
    "$python" -B "$here/oom_host.py" "$size" "$hosts"
if [ "$mcs" = - ] || [ "$mono" = - ]; then
    echo "skip csharp: no mcs or mono"
else
    "$mcs" -nologo -out:"$work/OomHost.exe" "$here/OomHost.cs" "$hosts/Tessora.cs" || exit 1
    # mono's crash report would start gdb to print native stacks; it only
    # costs time here.
    expect_abort csharp env LD_LIBRARY_PATH="$work/lib" MONO_DEBUG=no-gdb-backtrace "$mono" "$work/OomHost.exe" "$size"
fi
[ "$problems" -eq 0 ]
