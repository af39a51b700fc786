#!/usr/bin/env bash
# Fails unless the shared library exports exactly the four entry points, as
# functions, and carries the SONAME libtessora.so.<major>.
# Usage: check_so_exports.sh LIBRARY NM READELF
set -euo pipefail
library=$1 nm=$2 readelf=$3
status=0

expected=$'GetBase32Decode T\nGetBase32Encode T\nGetBase64Decode T\nGetBase64Encode T'
actual=$("$nm" -D --defined-only "$library" | awk '{ print $3, $2 }' | sort)
if [[ "$actual" != "$expected" ]]; then
    echo "FAIL: defined dynamic symbols differ from the four entry points:"
    diff <(echo "$expected") <(echo "$actual") || true
    status=1
fi

soname=$("$readelf" -d "$library" | sed -n 's/.*Library soname: \[\(.*\)\].*/\1/p')
if [[ ! "$soname" =~ ^libtessora\.so\.[0-9]+$ ]]; then
    echo "FAIL: SONAME is '$soname', expected libtessora.so.<major>"
    status=1
fi

[[ $status -eq 0 ]] && echo "PASS: $library exports exactly the four entry points (SONAME $soname)"
exit $status
