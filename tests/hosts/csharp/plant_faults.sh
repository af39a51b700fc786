#!/usr/bin/env bash
# Plants faults, one at a time, in a copy of hosts/Tessora.cs, compiles each
# copy with the tests (TessoraHostTests.cs, TessoraTextFormTests.cs; for Load,
# TessoraLoadTests.cs) as csharp.cmake compiles the module, and runs them
# against the library: every run must fail, with FAIL lines, which are
# printed. A fault the tests let pass fails this test.
#
# Usage: plant_faults.sh SOURCE-DIR MCS MONO LIBRARY-FOLDER SCRATCH
set -uo pipefail
source_dir=$1 mcs=$2 mono=$3 library_folder=$4 scratch=$5

# name, the text in the module, what it becomes. Each text must be there:
# a fault that no longer applies would pass unnoticed.
faults=(
    "a short last group holding a zero loses its last character"
    'int symbols = (length * 8 + symbolBits - 1) / symbolBits;'
    'int symbols = length * 8 / symbolBits;'

    "the search after a zero group skips the next group's first byte"
    'zero = Array.IndexOf<byte>(data, 0, end);'
    'zero = Array.IndexOf<byte>(data, 0, Math.Min(end + 1, data.Length));'

    "a zero group taken to start at its zero byte"
    'int start = zero - zero % groupBytes;'
    'int start = zero;'

    "the caller's array given the stand-in bytes too"
    'argument[i] = 1;'
    'argument[i] = 1; data[i] = 1;'

    "wrapped lines one character longer than asked"
    'count = Math.Min(lineLength, text.Length - start);'
    'count = Math.Min(lineLength + 1, text.Length - start);'

    "no line end after the last line, as Convert writes it"
    'return new string(wrapped);'
    'return new string(wrapped, 0, Math.Max(0, wrapped.Length - lineEnd.Length));'

    "tabs and spaces left in by the white space skipping decoders"
    "return c == '\\r' || c == '\\n' || c == '\\t' || c == ' ';"
    "return c == '\\r' || c == '\\n';"

    "CR left in: MIME text decoded with an \"A\" for each line end"
    "return c == '\\r' || c == '\\n' || c == '\\t' || c == ' ';"
    "return c == '\\n' || c == '\\t' || c == ' ';"

    "lower case left unfolded by the lenient Base32 decoder"
    "if (c >= 'a' && c <= 'z')"
    "if (c >= 'a' && c < 'z')"
)

# The same for Load, run by TessoraLoadTests.cs with the library off the
# loader's path.
load_faults=(
    "calls of the library opened by Load still found by name"
    '            base64Encode = entries[3];'
    ''

    "a later Load that tries its folder again"
    'if (loaded)'
    'if (false)'

    "the loader's reason lost: dlerror bound by its first call, after dlopen"
    '            DlError();'
    ''

    "only libtessora.so.1 looked for in the folder"
    '{ "libtessora.so.1", "libtessora.so" }'
    '{ "libtessora.so.1" }'
)

undetected=0
mkdir -p "$scratch"
all=("${faults[@]}" "${load_faults[@]}")
for ((i = 0; i < ${#all[@]}; i += 3)); do
    name=${all[i]} from=${all[i + 1]} to=${all[i + 2]}
    tests=(TessoraHostTests.cs TessoraTextFormTests.cs) main=() path=$library_folder
    if ((i >= ${#faults[@]})); then
        tests+=(TessoraLoadTests.cs) main=(-main:TessoraLoadTests) path=
    fi
    module=$(<"$source_dir/hosts/Tessora.cs")
    if [[ $module != *"$from"* ]]; then
        echo "FAULT NOT PLANTED: $name: hosts/Tessora.cs no longer holds '$from'"
        undetected=$((undetected + 1))
        continue
    fi
    printf '%s\n' "${module//"$from"/"$to"}" >"$scratch/Tessora.cs"

    echo "== fault: $name"
    if ! "$mcs" -nologo -langversion:5 "${main[@]}" -out:"$scratch/TessoraHostTests.exe" \
            "$scratch/Tessora.cs" "${tests[@]/#/$source_dir/tests/hosts/csharp/}"; then
        echo "FAULT NOT PLANTED: $name: the copy does not compile"
        undetected=$((undetected + 1))
        continue
    fi
    # From the scratch folder, where mono leaves its crash reports: a fault
    # that makes the library read past the argument may end the run so.
    arguments=("$library_folder")
    ((${#main[@]})) && arguments+=("$scratch/load")
    output=$(cd "$scratch" && LD_LIBRARY_PATH=$path "$mono" "$scratch/TessoraHostTests.exe" \
             "${arguments[@]}" 2>&1)
    status=$?
    grep -E '^FAIL ' <<<"$output" | cut -c 1-300 | head -n 5
    if ((status == 0)) || ! grep -qE '^FAIL ' <<<"$output"; then
        echo "UNDETECTED: the tests passed with this fault"
        undetected=$((undetected + 1))
    fi
done
if ((undetected)); then
    echo "$undetected fault(s) not detected"
    exit 1
fi
echo "every fault detected"
