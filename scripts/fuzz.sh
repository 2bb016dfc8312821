#!/bin/bash
# Runs every libFuzzer target of the native build for SECONDS seconds each, several at once (one
# per core), each on a scratch copy of its committed seeds. Fails when any target finds anything
# (crash, sanitizer report, leak, timeout, out of memory) and keeps the inputs that did it.
#
#   bash scripts/fuzz.sh 30      # the short run of scripts/test.sh
#   bash scripts/fuzz.sh 600     # the long run
#
# Needs the native build (cmake --preset native && cmake --build --preset native); another build
# folder can be named with KESTROVA_NATIVE_BUILD. With KESTROVA_FUZZ_RESULTS naming a file, one
# line "passed TARGET" or "failed TARGET" per target is added to it (the test command's verdict).
# Needs bash: started with sh, it starts itself again under bash.
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 SECONDS" >&2
  exit 2
fi
build=${KESTROVA_NATIVE_BUILD:-$repo/build-native}
# The targets are those fuzz/CMakeLists.txt declares, as its configure wrote them down.
list="$build/fuzz/targets.txt"
if [ ! -s "$list" ]; then
  echo "fuzz: $list is missing: configure the native preset with KESTROVA_FUZZ=ON" >&2
  exit 2
fi
mapfile -t targets <"$list"

for target in "${targets[@]}"; do
  if [ ! -x "$build/bin/fuzz_$target" ]; then
    echo "fuzz: $build/bin/fuzz_$target is missing: build the native preset with KESTROVA_FUZZ=ON" >&2
    exit 2
  fi
  if [ ! -d "$repo/fuzz/corpus/$target" ]; then
    echo "fuzz: the seeds $repo/fuzz/corpus/$target are missing" >&2
    exit 2
  fi
done

# Named after the duration, so a short run never clears a long one that is still going.
scratch="$build/fuzz-runs-${seconds}s"
rm -rf "$scratch"
mkdir -p "$scratch"
cores=$(nproc 2>/dev/null || echo 1)

# The sanitizer options are compiled into the targets (tests/support/SanitizerOptions.cpp).

run_target() {
  local target=$1 dir="$scratch/$1"
  mkdir -p "$dir/corpus" "$dir/findings"
  cp "$repo/fuzz/corpus/$target"/* "$dir/corpus/"
  "$build/bin/fuzz_$target" "$dir/corpus" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/findings/" >"$dir/log" 2>&1
  echo $? >"$dir/status"
}

running=0
for target in "${targets[@]}"; do
  if ((running >= cores)); then
    wait -n
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait

failed=0
for target in "${targets[@]}"; do
  dir="$scratch/$target"
  status=$(cat "$dir/status" 2>/dev/null || echo missing)
  stats=$(grep -E '^#[0-9]+' "$dir/log" | tail -n 1)
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log")
  corpus=$(find "$dir/corpus" -type f | wc -l)
  findings=$(find "$dir/findings" -type f | wc -l)
  printf '%-18s %s\n' "$target" "${stats:-no stats}"
  printf '%-18s executions %s, corpus %s files, findings %s, exit %s\n' "" "${executed:-?}" "$corpus" "$findings" "$status"
  verdict=passed
  if [ "$status" != 0 ] || [ "$findings" != 0 ]; then
    failed=1
    verdict=failed
    echo "fuzz: $target FAILED; its log is $dir/log, the inputs are in $dir/findings:" >&2
    ls "$dir/findings" >&2
    grep -E 'ERROR|fuzz check failed|SUMMARY|runtime error' "$dir/log" | head -n 20 >&2
  fi
  if [ -n "${KESTROVA_FUZZ_RESULTS:-}" ]; then
    echo "$verdict fuzz_$target" >>"$KESTROVA_FUZZ_RESULTS"
  fi
done
exit $failed
