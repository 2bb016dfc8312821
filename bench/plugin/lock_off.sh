#!/bin/bash
# Builds Kestrova.dll with the star map read lock undone, for plugin_bench.py --plugin: the same
# sources and toolchain as build/ (clang, RelWithDebInfo), with bench/plugin/lock-off first on the
# quoted include path so that its empty ReadEpochs.h stands in for the real one. Writes only
# build-lockoff/. Prints the DLL's path. Not a shipped build and not a test.
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo"
CXXFLAGS="-iquote $repo/bench/plugin/lock-off" cmake --preset windows -B build-lockoff >/dev/null
cmake --build build-lockoff --target Kestrova >&2
echo "$repo/build-lockoff/bin/Kestrova.dll"
