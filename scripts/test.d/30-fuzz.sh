#!/usr/bin/env bash
# Builds the fuzz targets of every fuzz/<area>/ with clang, libFuzzer, ASan and UBSan, and runs
# each for a bounded time (ZOL_FUZZ_SECONDS, 45 by default), as many at once as there are cores,
# seeded with fuzz/<area>/corpus/<target>/ and tests/asset/fixtures/<area>/. A crash, a leak or a
# sanitizer report fails the stage, and so does an area that builds no target.
# scripts/fuzz-long runs the same targets for millions of executions.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
source scripts/lib/fuzz.sh
seconds=${ZOL_FUZZ_SECONDS:-45}
dir=$root/build-fuzz
fuzz_build "$dir" "$(nproc)"
targets=$(fuzz_targets "$dir")

run_target() { # area, executable
  local area=$1 target=$2 name corpus log
  name=$(basename "$target")
  corpus=$(mktemp -d)
  log="$dir/$name.log"
  mapfile -t seeds < <(fuzz_seeds "$area" "$name")
  if "$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$dir/$name-" "$corpus" "${seeds[@]}" > "$log" 2>&1; then
    echo "-- $name: $(sed -n 's/^stat::number_of_executed_units: *//p' "$log") executions in ${seconds}s," \
         "$(grep -o 'cov: [0-9]*' "$log" | tail -1)"
  else
    tail -80 "$log"
    echo "-- $name failed; the input that failed it is in $dir/$name-*"
    rm -rf "$corpus"
    return 1
  fi
  rm -rf "$corpus"
}
export -f run_target fuzz_seeds
export dir seconds fuzz_root
echo "$targets" | xargs -P "$(nproc)" -L 1 bash -c 'run_target "$0" "$1"'
