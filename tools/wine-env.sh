# Sourced by the scripts that run Windows programs: a Wine prefix of the
# build's own, quiet, created once. With wine64 installed it is a 64-bit
# prefix, which runs the 32-bit and the 64-bit programs alike.
export WINEPREFIX="${WINEPREFIX:-$root/build/windows/wineprefix}"
export WINEDEBUG=-all
# A crashing test must fail, not wait for someone to close winedbg's window.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winedbg.exe=d}"
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "creating the Wine prefix $WINEPREFIX"
    # Wine makes the prefix itself but not the folders above it, which a
    # fresh checkout does not have yet.
    mkdir -p "$(dirname "$WINEPREFIX")" || return 1
    # Wine's chatter is kept for when the prefix did not come about: a
    # missing prefix would otherwise surface later as every Windows test
    # failing with a message about a folder.
    if ! wine_log=$(wineboot --init 2>&1 && wineserver --wait 2>&1) || [[ ! -f "$WINEPREFIX/system.reg" ]]; then
        echo "$wine_log" >&2
        echo "wine-env.sh: cannot create the Wine prefix $WINEPREFIX (Wine's output above)" >&2
        unset wine_log
        return 1
    fi
    unset wine_log
fi
