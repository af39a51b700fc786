#!/usr/bin/env bash
# Checks the rule that keeps instruction-set code away from older processors:
# an object compiled with -msse2, -mssse3, -mavx2 or the AVX-512 flags may define, with external
# linkage, only the code of the kernels it is there for. A weak or COMDAT
# function (an inline function, a template, a member function from a header)
# is one the linker may keep for every caller in the library, and that copy
# would run SSSE3 or AVX2 instructions on a processor without them.
#
# usage: check_instruction_set_objects.sh NM OBJECT...
# An argument may also be a ;-separated list, as CMake's $<TARGET_OBJECTS>
# gives it. Only objects named *_sse2.*, *_ssse3.*, *_avx2.* and *_avx512vbmi.* are read;
# the others are passed over. Prints every problem and exits with 1 if there
# was any.

set -u

if [ $# -lt 2 ]; then
    echo "usage: $0 NM OBJECT..." >&2
    exit 2
fi
nm=$1
shift

# The functions the instruction-set files exist to define.
allowed='^(tessora::)?(Base(32|64)(Encode|Decode)(Ssse3|Avx2|Avx512Vbmi)|CStringLengthSse2)\('

objects=()
for argument in "$@"; do
    IFS=';' read -r -a listed <<<"$argument"
    objects+=("${listed[@]}")
done

problems=0
checked=0
for object in "${objects[@]}"; do
    case $(basename "$object") in
        *_sse2.* | *_ssse3.* | *_avx2.* | *_avx512vbmi.*) ;;
        *) continue ;;
    esac
    checked=$((checked + 1))
    kernels=0
    symbols=$("$nm" -C --defined-only "$object") || { echo "FAIL: $nm cannot read $object"; exit 1; }
    while read -r _ type name; do
        [ -n "${name:-}" ] || continue
        case $type in
            T)
                if [[ $name =~ $allowed ]]; then
                    kernels=$((kernels + 1))
                else
                    echo "FAIL: $(basename "$object") defines '$name' with external linkage"
                    problems=$((problems + 1))
                fi
                ;;
            W | w)
                # Weak code (ELF). Weak data, such as the type information
                # that sanitizers emit, is the same on every processor. On
                # PE a COMDAT function shows as T and is caught above.
                echo "FAIL: $(basename "$object") holds a weak definition of '$name', which the linker" \
                     "may keep for callers on any processor"
                problems=$((problems + 1))
                ;;
        esac
    done <<<"$symbols"
    if [ "$kernels" -eq 0 ]; then
        echo "FAIL: $(basename "$object") defines none of the kernels it is compiled for"
        problems=$((problems + 1))
    fi
done

if [ "$checked" -eq 0 ]; then
    echo "FAIL: no instruction-set object among the ${#objects[@]} given"
    exit 1
fi
if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s) in $checked instruction-set object(s)"
    exit 1
fi
echo "$checked instruction-set objects define their kernels and nothing the linker could share"
