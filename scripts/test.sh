#!/bin/bash
# Builds everything and runs every test: the Windows build under Wine, the GCC build of the DLL,
# the reproducibility of Kestrova.dll and the mod archive, the native build of the system-free code with
# AddressSanitizer and UBSan and its bounded fuzz runs, and the ThreadSanitizer build. Works on a fresh Debian machine. Every stage runs, also
# after another one failed; the last line says passed or failed, how many of each kind, and the
# failing names, and the command fails when anything failed.
# Needs bash: started with sh, it starts itself again under bash.
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

results=$repo/build/test-results
rm -rf "$results"
mkdir -p "$results"
stage=0
# record KIND NAME STATUS: one item of a stage's result (status 0: passed).
record() {
  local word=passed
  [ "$3" = 0 ] || word=failed
  echo "$word $2" >>"$results/$(printf %02d $stage)-$1.txt"
}
# next_stage KIND: the next stage begins; its (empty) .txt is made now, so a stage whose runner
# reports nothing shows in the verdict as one in which nothing ran.
next_stage() {
  stage=$((stage + 1))
  : >>"$results/$(printf %02d $stage)-$1.txt"
}
# settle KIND STATUS: a stage that failed (STATUS not 0) without reporting a failing item of its
# own (no report, or a runner that broke) gets one, so the verdict cannot pass over it.
settle() {
  local files=("$results/$(printf %02d $stage)-$1".*)
  if [ "$2" != 0 ] && ! grep -q -e '^failed ' -e '<failure' -e 'status="fail"' -e 'status="notrun"' "${files[@]}" 2>/dev/null; then
    echo "failed $1 runner (exit $2)" >>"$results/$(printf %02d $stage)-$1.txt"
  fi
}

# Builds: the Windows build (clang and lld, everything), and Kestrova.dll with MinGW-w64 GCC, so
# that the sources keep to the language and not to one compiler's dialect (the DLL only: its tests
# run on the clang build).
next_stage builds
bash scripts/build.sh
windows_built=$?
record builds "Windows build (clang)" $windows_built
{ cmake --preset windows-gcc >/dev/null && cmake --build --preset windows-gcc; }
record builds "Kestrova.dll (GCC)" $?

next_stage Windows_tests
if [ $windows_built = 0 ]; then
  source scripts/wine-prefix.sh
  start_wineserver
  ctest --preset windows --output-junit "$results/$(printf %02d $stage)-Windows_tests.xml"
  settle Windows_tests $?
else
  record Windows_tests "(not run: the Windows build failed)" 1
fi

# Kestrova.dll and the mod archive do not depend on where the checkout lies or when they were
# built: built again from a copy elsewhere.
next_stage reproducibility
if [ $windows_built = 0 ]; then
  KESTROVA_REPRODUCIBILITY_RESULTS="$results/$(printf %02d $stage)-reproducibility.txt" \
    bash scripts/reproducible.sh windows
  settle reproducibility $?
else
  record reproducibility "(not run: the Windows build failed)" 1
fi

# The native sanitizer build: AddressSanitizer and UBSan, with the fuzz targets.
next_stage builds
{ cmake --preset native >/dev/null && cmake --build --preset native; }
native_built=$?
record builds "native build (AddressSanitizer, UBSan)" $native_built
next_stage native_tests
if [ $native_built = 0 ]; then
  ctest --preset native --output-junit "$results/$(printf %02d $stage)-native_tests.xml"
  settle native_tests $?
else
  record native_tests "(not run: the native build failed)" 1
fi
next_stage fuzz_targets
if [ $native_built = 0 ]; then
  KESTROVA_FUZZ_RESULTS="$results/$(printf %02d $stage)-fuzz_targets.txt" \
    bash scripts/fuzz.sh "${KESTROVA_FUZZ_SECONDS:-30}"
  settle fuzz_targets $?
else
  record fuzz_targets "(not run: the native build failed)" 1
fi

# The native ThreadSanitizer build: the state callbacks share, driven from several threads; any
# race reported ends its test.
next_stage builds
{ cmake --preset native-tsan >/dev/null && cmake --build --preset native-tsan; }
tsan_built=$?
record builds "native build (ThreadSanitizer)" $tsan_built
next_stage ThreadSanitizer_tests
if [ $tsan_built = 0 ]; then
  ctest --preset native-tsan --output-junit "$results/$(printf %02d $stage)-ThreadSanitizer_tests.xml"
  settle ThreadSanitizer_tests $?
else
  record ThreadSanitizer_tests "(not run: the ThreadSanitizer build failed)" 1
fi

echo
python3 scripts/verdict.py "$results"
