#!/usr/bin/env bash
# Installs what the build needs when it is missing (as root, or through
# sudo), builds the Linux library and both DLLs and runs the example host on
# each, the Windows ones under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/ensure-dependencies.sh"
"$root/tools/build.sh" "$@" >/dev/null
source "$root/tools/wine-env.sh"

echo "== Linux: build/linux/bin/libtessora.so"
"$root/build/linux/bin/tessora_demo"
echo
echo "== 32-bit Windows under Wine: build/windows/bin/Tessora.dll"
wine "$root/build/windows/bin/tessora_demo.exe" | tr -d '\r'
echo
echo "== 64-bit Windows under Wine: build/windows-x64/bin/Tessora.dll"
wine "$root/build/windows-x64/bin/tessora_demo.exe" | tr -d '\r'
