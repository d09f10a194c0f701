#!/usr/bin/env bash
# Builds the fuzz targets of every fuzz/<area>/ with clang, libFuzzer, ASan and UBSan, and runs
# each executable an area builds for a bounded time (ZOL_FUZZ_SECONDS, 45 by default), seeded
# with fuzz/<area>/corpus/ and the asset tests' fixtures tests/asset/fixtures/<area>/ where they
# exist. A crash, a leak or a sanitizer report fails the stage, and so does an area that builds
# no target.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
seconds=${ZOL_FUZZ_SECONDS:-45}
dir=build-fuzz
# The library is instrumented for coverage too, not only the targets.
instrument=-fsanitize=fuzzer-no-link

CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_SHARED_LIBS=OFF \
  -DZOL_BUILD_FUZZ=ON -DZOL_BUILD_TESTS=OFF -DZOL_BUILD_TOOLS=OFF -DZOL_BUILD_BENCH=OFF \
  -DZOL_SANITIZE=address,undefined -DCMAKE_C_FLAGS="$instrument" -DCMAKE_CXX_FLAGS="$instrument" \
  > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for area_list in fuzz/*/CMakeLists.txt; do
  [ -e "$area_list" ] || continue
  area=$(basename "$(dirname "$area_list")")
  mapfile -t targets < <(find "$dir/fuzz/$area" -maxdepth 1 -type f -perm -u+x | sort)
  if [ "${#targets[@]}" -eq 0 ]; then
    echo "fuzz/$area builds no fuzz target"
    exit 1
  fi
  seeds=()
  for folder in "fuzz/$area/corpus" "tests/asset/fixtures/$area"; do
    [ -d "$folder" ] && seeds+=("$folder")
  done
  for target in "${targets[@]}"; do
    name=$(basename "$target")
    corpus=$(mktemp -d)
    log="$dir/$name.log"
    echo "-- $name for ${seconds}s, seeds: ${seeds[*]:-none}"
    if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
         -artifact_prefix="$dir/$name-" "$corpus" "${seeds[@]}" > "$log" 2>&1; then
      grep -E 'DONE|stat::number_of_executed_units' "$log" | tail -2 || true
    else
      tail -80 "$log"
      echo "$name failed; the input that failed it is in $dir/$name-*"
      status=1
    fi
    rm -rf "$corpus"
  done
done
exit $status
