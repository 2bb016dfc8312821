#!/bin/bash
# Checks that Kestrova.dll and the mod archive do not depend on where the checkout lies or when
# they were built: copies the checkout (its tracked and untracked files, not ignored ones) into
# another folder, builds the DLL and the archive there from scratch with the same preset, and
# compares both byte for byte with those of the build tree.
#
#   scripts/reproducible.sh [PRESET]     # windows (default) or windows-gcc
#
# The build tree of PRESET must hold a built Kestrova.dll; its archive is brought up to date there
# first (the windows-gcc build's default target is the DLL alone). The DLL and the archive must be
# identical; Kestrova.pdb is compared on its own too, to name it when the archive differs. With
# KESTROVA_REPRODUCIBILITY_RESULTS naming a file, one line "passed NAME" or "failed NAME" per
# compared file is added to it (the test command's verdict).
#
# Needs bash: started with sh, it starts itself again under bash.
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-windows}
case $preset in
  windows) build=build ;;
  windows-gcc) build=build-gcc ;;
  *) echo "usage: $0 [windows|windows-gcc]" >&2; exit 2 ;;
esac
first=$repo/$build/bin/Kestrova.dll
if [ ! -f "$first" ]; then
  echo "reproducible: $first is missing: build the $preset preset first" >&2
  exit 2
fi
version=$(sed -n 's/^project(Kestrova VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
archive=Kestrova-$version.zip
(cd "$repo" && cmake --build --preset "$preset" --target kestrova_mod_archive >/dev/null)

# Another folder, with another name and depth than the checkout's.
elsewhere=$repo/$build/reproducibility/another-checkout-folder
rm -rf "$elsewhere"
mkdir -p "$elsewhere"
cd "$repo"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
  if [ -e "$file" ]; then
    mkdir -p "$elsewhere/$(dirname "$file")"
    cp -p "$file" "$elsewhere/$file"
  fi
done

cd "$elsewhere"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target kestrova_mod_archive >/dev/null
second=$elsewhere/$build/bin/Kestrova.dll

status=0
# same NAME FIRST SECOND: whether the two files are byte-identical, said and recorded.
same() {
  local verdict=passed
  if cmp -s "$2" "$3"; then
    echo "reproducible: $1 built in $elsewhere is byte-identical ($(stat -c %s "$2") bytes)"
  else
    verdict=failed
    status=1
    echo "reproducible: FAILED: $1 differs between $repo and $elsewhere" >&2
    echo "  $(cmp -l "$2" "$3" 2>/dev/null | wc -l) bytes differ; the first ones (offset, byte, byte):" >&2
    cmp -l "$2" "$3" 2>&1 | head -n 10 >&2 || true
  fi
  if [ -n "${KESTROVA_REPRODUCIBILITY_RESULTS:-}" ]; then
    echo "$verdict $1 from another folder" >>"$KESTROVA_REPRODUCIBILITY_RESULTS"
  fi
  [ $verdict = passed ]
}

if ! same Kestrova.dll "$first" "$second"; then
  for dll in "$first" "$second"; do
    echo "  $dll names its checkout folder $(grep -c -a -F "$(dirname "$(dirname "$(dirname "$dll")")")" "$dll" || true) times" >&2
  done
fi
if ! same "$archive" "$repo/$build/$archive" "$elsewhere/$build/$archive"; then
  # Which entries differ, and in what: order, time, permissions, extra fields or contents.
  python3 - "$repo/$build/$archive" "$elsewhere/$build/$archive" >&2 <<'PYTHON' || true
import itertools, sys, zipfile

def entries(path):
    with zipfile.ZipFile(path) as archive:
        return [f"{e.filename} {e.date_time[0]:04}-{e.date_time[1]:02}-{e.date_time[2]:02} "
                f"{e.date_time[3]:02}:{e.date_time[4]:02}:{e.date_time[5]:02} mode {e.external_attr >> 16:o} "
                f"extra {len(e.extra)} bytes crc {e.CRC:08x}" for e in archive.infolist()]

for here, there in itertools.zip_longest(*(entries(path) for path in sys.argv[1:]), fillvalue="(none)"):
    if here != there:
        print(f"  entry {here}\n     vs {there}")
PYTHON
fi
if [ -f "$repo/$build/bin/Kestrova.pdb" ]; then
  if cmp -s "$repo/$build/bin/Kestrova.pdb" "$elsewhere/$build/bin/Kestrova.pdb"; then
    echo "reproducible: Kestrova.pdb is byte-identical too"
  else
    echo "reproducible: Kestrova.pdb differs in $(cmp -l "$repo/$build/bin/Kestrova.pdb" "$elsewhere/$build/bin/Kestrova.pdb" | wc -l) bytes (so does the archive that holds it)"
  fi
fi
cd "$repo"
rm -rf "$repo/$build/reproducibility"
exit $status
