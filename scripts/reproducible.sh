#!/bin/bash
# Checks that Kestrova.dll does not depend on where the checkout lies: copies the checkout (its
# tracked and untracked files, not ignored ones) into another folder, builds the DLL there from
# scratch with the same preset, and compares it byte for byte with the DLL of the build tree.
#
#   scripts/reproducible.sh [PRESET]     # windows (default) or windows-gcc
#
# The build tree of PRESET must hold a built Kestrova.dll. Kestrova.pdb is compared too and its
# differences reported, but only the DLL must be identical.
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
cmake --build --preset "$preset" --target Kestrova >/dev/null
second=$elsewhere/$build/bin/Kestrova.dll

status=0
if cmp -s "$first" "$second"; then
  echo "reproducible: Kestrova.dll built in $elsewhere is byte-identical ($(stat -c %s "$first") bytes)"
else
  status=1
  echo "reproducible: FAILED: Kestrova.dll differs between $repo and $elsewhere" >&2
  echo "  $(cmp -l "$first" "$second" | wc -l) bytes differ; the first ones (offset, byte, byte):" >&2
  cmp -l "$first" "$second" | head -n 10 >&2 || true
  for dll in "$first" "$second"; do
    echo "  $dll names its checkout folder $(grep -c -a -F "$(dirname "$(dirname "$(dirname "$dll")")")" "$dll" || true) times" >&2
  done
fi
if [ -f "$repo/$build/bin/Kestrova.pdb" ]; then
  if cmp -s "$repo/$build/bin/Kestrova.pdb" "$elsewhere/$build/bin/Kestrova.pdb"; then
    echo "reproducible: Kestrova.pdb is byte-identical too"
  else
    echo "reproducible: Kestrova.pdb differs in $(cmp -l "$repo/$build/bin/Kestrova.pdb" "$elsewhere/$build/bin/Kestrova.pdb" | wc -l) bytes (allowed)"
  fi
fi
cd "$repo"
rm -rf "$repo/$build/reproducibility"
exit $status
