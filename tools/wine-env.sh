# Sourced by the scripts that run Windows programs: a Wine prefix of the
# build's own, quiet, created once. With wine64 installed it is a 64-bit
# prefix, which runs the 32-bit and the 64-bit programs alike.
export WINEPREFIX="${WINEPREFIX:-$root/build/windows/wineprefix}"
export WINEDEBUG=-all
# A crashing test must fail, not wait for someone to close winedbg's window.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winedbg.exe=d}"
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "creating the Wine prefix $WINEPREFIX"
    wineboot --init >/dev/null 2>&1 || true
    wineserver --wait || true
fi
