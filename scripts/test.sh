#!/bin/bash
# Builds everything and runs every test: the Windows build under Wine, then the native build of the
# system-free code with sanitizers and its bounded fuzz runs. Works on a fresh Debian machine.
# Every stage always runs; the command fails when any of them failed.
# Needs bash: started with sh, it starts itself again under bash.
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
bash scripts/build.sh

# The shipped DLL is built with clang; MinGW-w64 GCC must build it too, so that the sources keep to
# the language and not to one compiler's dialect. The DLL only: its tests run on the clang build.
cmake --preset windows-gcc >/dev/null
cmake --build --preset windows-gcc

source scripts/wine-prefix.sh
start_wineserver
status=0
ctest --preset windows || status=$?

cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native || status=$?
bash scripts/fuzz.sh "${KESTROVA_FUZZ_SECONDS:-30}" || status=$?
exit $status
