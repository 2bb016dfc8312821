#!/bin/bash
# Runs ctest in one Windows build tree, with that tree's Wine prefix and a persistent wineserver:
#   scripts/ctest-in.sh BUILD_DIR [ctest arguments...]
# Needs bash: started with sh, it starts itself again under bash.
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd); shift
export KESTROVA_WINEPREFIX="$build/wineprefix"
source "$repo/scripts/wine-prefix.sh"
start_wineserver
cd "$build"
ctest --output-on-failure "$@"
