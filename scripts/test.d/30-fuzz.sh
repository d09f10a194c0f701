#!/usr/bin/env bash
# Builds every fuzz target under fuzz/ with clang, libFuzzer, ASan and UBSan, then runs each
# one from its seeds for a bounded time (ZOL_FUZZ_SECONDS, 45 by default). A crash, a leak or
# a sanitizer report fails the stage, as does a fuzz/ area that registers no target.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
seconds=${ZOL_FUZZ_SECONDS:-45}
dir=build-fuzz
instrument=-fsanitize=fuzzer-no-link

rm -rf "$dir/fuzzers" # manifests of targets that no longer exist
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_SHARED_LIBS=OFF \
  -DZOL_BUILD_FUZZ=ON -DZOL_BUILD_TESTS=OFF -DZOL_BUILD_TOOLS=OFF -DZOL_BUILD_BENCH=OFF \
  -DZOL_SANITIZE=address,undefined -DCMAKE_C_FLAGS="$instrument" -DCMAKE_CXX_FLAGS="$instrument" \
  > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j "$(nproc)"

for area_list in fuzz/*/CMakeLists.txt; do
  [ -e "$area_list" ] || continue
  area=$(basename "$(dirname "$area_list")")
  if ! grep -qx "area=$area" "$dir"/fuzzers/*.fuzzer 2>/dev/null; then
    echo "fuzz/$area registers no fuzz target (use zol_add_fuzzer)"
    exit 1
  fi
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for manifest in "$dir"/fuzzers/*.fuzzer; do
  [ -e "$manifest" ] || continue
  name=$(basename "$manifest" .fuzzer)
  mapfile -t seeds < <(sed -n 's/^seed=//p' "$manifest")
  corpus=$(mktemp -d)
  log="$dir/$name.log"
  echo "-- $name for ${seconds}s"
  if "$dir/fuzzers/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$dir/$name-" "$corpus" "${seeds[@]}" > "$log" 2>&1; then
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units)' "$log" | tail -2 || true
  else
    tail -80 "$log"
    echo "$name failed; the input is in $dir/$name-*"
    status=1
  fi
  rm -rf "$corpus"
done
exit $status
