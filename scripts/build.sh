#!/bin/bash
# Installs what is missing (scripts/setup.sh), then configures and builds the Windows build in
# build/: Kestrova.dll, Starfield.exe, the tests, the benchmarks and the mod archive.
# Needs bash: started with sh, it starts itself again under bash.
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
bash scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows
