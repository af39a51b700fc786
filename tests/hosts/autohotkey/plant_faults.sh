#!/usr/bin/env bash
# Plants faults, one at a time, in a copy of hosts/Tessora.ahk and runs the
# suite (run_suite.sh), cut to the groups each fault names, against each
# copy: every run must fail, with FAIL lines, which are printed. A fault the
# suite lets pass fails this test.
#
# Usage: plant_faults.sh SOURCE-DIR INTERPRETER DLL-FOLDER SCRATCH
set -uo pipefail
source_dir=$1 interpreter=$2 dll_folder=$3 scratch=$4
here=$(cd "$(dirname "$0")" && pwd)

# name, the text in the module, what it becomes, and the groups of
# tessora_test.ahk (Suite.Group) that run against it, separated by "|".
# Each text must be there: a fault that no longer applies would pass
# unnoticed. The "loading" group, which loads the DLL for the rest, always
# runs; the others only where named, so a fault costs the interpreter's
# start and the groups that are there to catch it, not the whole suite. A
# group named here must be one of the suite's, and the groups named must
# catch the fault: one they let pass fails this test as any other.
faults=(
    "decoded length one too many"
    'count := symbols // period * whole + completing[Mod(symbols, period) + 1]'
    'count := symbols // period * whole + completing[Mod(symbols, period) + 1] + 1'
    'text in each encoding|decoded length at random'

    "a run of \"=\" taken to end one symbol early"
    'count -= (offset // period - start // period) * whole + completing[Mod(offset, period) + 1]'
    'count -= (offset // period - start // period) * whole + completing[Mod(offset - 1, period) + 1]'
    'lenient input|decoded length at random'

    "no Critical around the call and the copy"
    'Critical -1'
    ';Critical -1'
    'interrupts|sent messages'

    "Critical On, which lets a sent message in between the call and the copy"
    'Critical -1'
    'Critical "On"'
    'sent messages'

    "UTF-16 read as one byte a character"
    'return StrPut("", encoding)'
    'return 1'
    'text in each encoding'

    "a relative folder passed to LoadLibraryW as given"
    'return [this._FullPath(folder "\" subfolder "\Tessora.dll"), this._FullPath(folder "\Tessora.dll")]'
    'return [folder "\" subfolder "\Tessora.dll", folder "\Tessora.dll"]'
    ''

    "a later Load of another folder keeps the first DLL"
    'if folder = "" || this._Holds(folder)'
    'if true'
    ''

    "a DLL that does not load passed over for the next one"
    'if FileExist(path) && !InStr(FileExist(path), "D")'
    'if false'
    ''

    "the search for zeros resumes a byte after the group"
    'offset := start + groupBytes'
    'offset := start + groupBytes + 1'
    'zero bytes'

    "a zero group taken from the zero, not from the start of its group"
    'start -= Mod(start, groupBytes)'
    'start -= 0'
    'zero bytes'

    "a Base32 zero group's third pair of symbols from the wrong bits"
    '(value >> 10 & 0x3FF)'
    '(value >> 11 & 0x3FF)'
    'zero bytes'

    "the last group's padding one symbol short"
    'kept := (1 << (8 * used)) - 1'
    'kept := (1 << (8 * used + 8)) - 1'
    'zero bytes'

    "decoder text outside ASCII passed through the code page"
    'if size != StrLen(text) {'
    'if false {'
    'text in each encoding|refused text'

    "a read-only target replaced"
    'if attributes != 0xFFFFFFFF && (attributes & 0x11)'
    'if false'
    'files'

    "the temporary file left behind when the move fails"
    'DllCall("kernel32\DeleteFileW", "Str", temporary)'
    'temporary := temporary'
    'files'

    "a line one symbol longer than asked"
    '"s).{" lineLength "}"'
    '"s).{" lineLength + 1 "}"'
    'lines|line fixtures'

    "a line one symbol shorter than asked"
    '"s).{" lineLength "}"'
    '"s).{" lineLength - 1 "}"'
    'lines|line fixtures'

    "a line length that splits a group taken"
    '|| lineLength <= 0 || Mod(lineLength, period)'
    '|| lineLength <= 0'
    'lines'

    "no line end after the last line when the text fits in one"
    'return length ? text lineEnd : ""'
    'return text'
    'lines|line fixtures'

    "no line end after a last, shorter line"
    'return Mod(length, lineLength) ? lines lineEnd : lines'
    'return lines'
    'lines|line fixtures'

    "a line end taken as a RegExReplace template"
    'StrReplace(lineEnd, "$", "$$")'
    'lineEnd'
    'lines'

    "line feeds left in the text to decode"
    'RegExReplace(text, "S)[\r\n\t ]+")'
    'RegExReplace(text, "S)[\r\t ]+")'
    'lenient input|lines'

    "spaces left in the text to decode"
    'RegExReplace(text, "S)[\r\n\t ]+")'
    'RegExReplace(text, "S)[\r\n\t]+")'
    'lines|decoded length at random'

    "tabs left in the text to decode"
    'RegExReplace(text, "S)[\r\n\t ]+")'
    'RegExReplace(text, "S)[\r\n ]+")'
    'lines|decoded length at random'

    "base64url padding kept when it is not asked for"
    'return pad ? text : RTrim(text, "=")'
    'return text'
    'base64url'

    "hyphens left in Base32 as people write it"
    'StrReplace(text, "-"), "Base32DecodeLoose"'
    'text, "Base32DecodeLoose"'
    'Base32 as people write it'

    "Base64Decode's errors named as Base64DecodeBuffer's"
    'this._Decode("GetBase64Decode", text, "Base64Decode")'
    'this._Decode("GetBase64Decode", text, "Base64DecodeBuffer")'
    'refused text|buffers'
)

suite=$source_dir/tests/hosts/autohotkey/tessora_test.ahk

# The suite with only the Suite.Group lines of loading and of the groups
# named ("|"-separated) left.
only_groups() {
    awk -v keep="loading|$1" '
        BEGIN { n = split(keep, names, "|"); for (i = 1; i <= n; i++) wanted[names[i]] = 1 }
        match($0, /^Suite\.Group\("[^"]*"/) && !(substr($0, 14, RLENGTH - 14) in wanted) { next }
        { print }' "$suite"
}

undetected=0
for ((i = 0; i < ${#faults[@]}; i += 4)); do
    name=${faults[i]} from=${faults[i + 1]} to=${faults[i + 2]} groups=${faults[i + 3]}
    tree=$scratch/tree
    rm -rf "$tree"
    mkdir -p "$tree/hosts" "$tree/tests/hosts/autohotkey"
    cp "$source_dir"/tests/hosts/autohotkey/*.ahk "$tree/tests/hosts/autohotkey/"
    cp -r "$source_dir"/tests/hosts/autohotkey/fixtures "$tree/tests/hosts/autohotkey/"
    module=$(<"$source_dir/hosts/Tessora.ahk")
    if [[ $module != *"$from"* ]]; then
        echo "FAULT NOT PLANTED: $name: hosts/Tessora.ahk no longer holds '$from'"
        undetected=$((undetected + 1))
        continue
    fi
    unknown=
    IFS='|' read -ra named <<<"$groups"
    for group in "${named[@]}"; do
        grep -qF "Suite.Group(\"$group\"" "$suite" || unknown+=" '$group'"
    done
    if [[ -n $unknown ]]; then
        echo "FAULT NOT PLANTED: $name: tessora_test.ahk has no group$unknown"
        undetected=$((undetected + 1))
        continue
    fi
    printf '%s\n' "${module//"$from"/"$to"}" >"$tree/hosts/Tessora.ahk"
    only_groups "$groups" >"$tree/tests/hosts/autohotkey/tessora_test.ahk"

    echo "== fault: $name (groups: loading${groups:+, ${groups//|/, }})"
    output=$("$here/run_suite.sh" "$tree" "$interpreter" "$dll_folder" "$scratch/run")
    status=$?
    if [[ $output == Skipped:* ]]; then
        echo "$output"
        exit 0
    fi
    # The first failures and the totals say what the fault broke.
    grep -E '^FAIL ' <<<"$output" | head -n 5
    grep -E '^FAIL uncaught|^[0-9]+ passed, [0-9]+ failed|^run_suite.sh: ' <<<"$output"
    if ((status == 0)) || ! grep -qE '^FAIL ' <<<"$output"; then
        echo "UNDETECTED: the suite passed with this fault"
        undetected=$((undetected + 1))
    fi
done
if ((undetected)); then
    echo "$undetected fault(s) not detected"
    exit 1
fi
echo "every fault detected"
