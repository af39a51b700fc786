#!/usr/bin/env bash
# Installs the three Debian packages in PACKAGES on this machine with dpkg,
# uses them as the README shows (ld.so finds the library through the ldconfig
# trigger; root imports the Python module from /usr/share/tessora/hosts, and
# the system's python3 imports the package tessora and runs
# `python3 -m tessora` from elsewhere, with bytecode writing on), purges them
# and checks that /usr, /etc and dpkg's files of the packages are as they
# were before: nothing is left behind, the modules' bytecode included.
#
# Needs root, and skips itself when it is not root or when one of the
# packages is installed already (that one is the machine's, not the test's).
# Runs of it in other checkouts wait for each other.
#
# usage: check_debian_purge.sh PACKAGES WORK VERSION
# Prints every problem it finds and exits with 1 if there was any.
set -u

if [ $# -ne 3 ]; then
    echo "usage: $0 PACKAGES WORK VERSION" >&2
    exit 2
fi
packages=$1 work=$2 version=$3
major=${version%%.*}
runtime=libtessora$major
development=libtessora-dev
python_package=python3-tessora
hosts=/usr/share/tessora/hosts
dist_packages=/usr/lib/python3/dist-packages
# The python3 that reads dist-packages, whatever python3 PATH finds first.
system_python=/usr/bin/python3

# problem MESSAGE...
source "$(dirname "${BASH_SOURCE[0]}")/problems.sh"

if [ "$(id -u)" -ne 0 ]; then
    echo "Skipped: installing the packages with dpkg needs root"
    exit 0
fi
for tool in dpkg python3 flock "$system_python"; do
    command -v "$tool" >/dev/null || { echo "Skipped: $tool is not installed"; exit 0; }
done

rm -rf "$work"
mkdir -p "$work"
architecture=$(dpkg --print-architecture) || { echo "FAIL: dpkg --print-architecture failed"; exit 1; }
debs=("$packages/${runtime}_${version}_$architecture.deb" "$packages/${development}_${version}_$architecture.deb"
      "$packages/${python_package}_${version}_all.deb")
for deb in "${debs[@]}"; do
    [ -f "$deb" ] || { echo "FAIL: there is no $deb"; exit 1; }
done

exec 9>/run/lock/tessora-debian-purge-check.lock || { echo "FAIL: cannot open the lock file"; exit 1; }
flock 9 || { echo "FAIL: flock failed"; exit 1; }

for package in "$runtime" "$development" "$python_package"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null)
    if [ -n "$status" ] && [ "$status" != "un " ]; then
        echo "Skipped: $package is on this machine already (dpkg status '$status'); the check would replace it"
        exit 0
    fi
done

# Python as root runs it, writing bytecode, whatever this environment says.
python() { env -u PYTHONDONTWRITEBYTECODE -u PYTHONPYCACHEPREFIX python3 "$@"; }
# The system's python3 as a user runs it: from a folder of their own, with
# nothing of the tree or of this environment on its paths.
system_python() {
    (cd "$work/elsewhere" && env -u PYTHONDONTWRITEBYTECODE -u PYTHONPYCACHEPREFIX -u PYTHONPATH -u PYTHONHOME \
        -u TESSORA_LIBRARY -u LD_LIBRARY_PATH "$system_python" -s "$@")
}
mkdir -p "$work/elsewhere"

# The module's imports write the standard library's own missing bytecode
# on first use; that is Python's, so it is written before the first listing.
cp "$(dirname "${BASH_SOURCE[0]}")/../../hosts/tessora.py" "$work/" 2>/dev/null && {
    python -c "import sys; sys.path.insert(0, sys.argv[1]); import tessora" "$work" >/dev/null 2>&1
    system_python -c "import sys; sys.path.insert(0, sys.argv[1]); import tessora; tessora.main(['--help'])" \
        "$work" >/dev/null 2>&1
}
rm -rf "$work/tessora.py" "$work/__pycache__"

# Every file, link and folder with its type and mode; what the packages own
# in dpkg's database.
listing() {
    find /usr /etc -xdev -printf '%y %m %p\n' | LC_ALL=C sort
    find /var/lib/dpkg/info -name "${runtime}[.:]*" -o -name "${development}[.:]*" -o -name "${python_package}[.:]*" | LC_ALL=C sort
}
listing >"$work/before"

purged=0
purge() {
    [ "$purged" -eq 0 ] || return 0
    purged=1
    dpkg --purge "$python_package" "$development" "$runtime" >"$work/purge.log" 2>&1 ||
        problem "dpkg --purge failed:" "$(cat "$work/purge.log")"
}
trap purge EXIT

if ! dpkg -i "${debs[@]}" >"$work/install.log" 2>&1; then
    problem "dpkg -i failed:" "$(cat "$work/install.log")"
else
    ldconfig -p | grep -q "libtessora\.so\.$major " ||
        problem "after dpkg -i, ld.so's cache does not know libtessora.so.$major (the ldconfig trigger did not run)"
    if ! output=$(python -c 'import sys; sys.path.insert(0, sys.argv[1]); import tessora; print(tessora.__file__)' "$hosts" 2>&1); then
        problem "importing the installed module failed: $output"
    fi
    [ -n "$(find "$hosts" -path '*/__pycache__/tessora.*.pyc' 2>/dev/null)" ] ||
        problem "there is no bytecode of tessora.py under $hosts after the import as root"

    # postinst compiled the package for the system's python3.
    [ -n "$(find "$dist_packages/tessora" -path '*/__pycache__/__init__.*.pyc' 2>/dev/null)" ] ||
        problem "after dpkg -i there is no bytecode of $dist_packages/tessora/__init__.py"
    if ! output=$(system_python -c 'import tessora; print(tessora.__file__); print(tessora.library_path()); print(tessora.b64encode(b"Tessora").decode())' 2>&1); then
        problem "the system's python3 cannot use the package tessora: $output"
    elif [ "$output" != "$(printf '%s\n' "$dist_packages/tessora/__init__.py" libtessora.so.$major VGVzc29yYQ==)" ]; then
        problem "the system's python3 imported another tessora, or another library, or converted wrongly:" "$output"
    fi
    printf 'Tessora' >"$work/elsewhere/data"
    output=$(system_python -m tessora data 2>&1)
    [ "$output" = "$(base64 "$work/elsewhere/data")" ] ||
        problem "python3 -m tessora data printed '$output', not what coreutils' base64 prints"
fi

purge
trap - EXIT
grep -i 'warning' "$work/purge.log" && problem "dpkg --purge warned (above)"
listing >"$work/after"
if ! cmp -s "$work/before" "$work/after"; then
    problem "after dpkg --purge the machine differs from before dpkg -i (< before, > after):"
    diff "$work/before" "$work/after" | sed -n 's/^[<>]/  &/p'
fi

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s) installing, using and purging $runtime, $development and $python_package"
    exit 1
fi
echo "$runtime, $development and $python_package: installed, used and purged, nothing left behind"
