# Sourced by scripts/test.d/30-fuzz.sh and scripts/fuzz-long: builds the fuzz targets and names
# them with their seeds. A target is any executable that a fuzz/<area>/CMakeLists.txt builds;
# its corpus is fuzz/<area>/corpus/<target>/, and the asset fixtures tests/asset/fixtures/<area>/
# seed it too.

fuzz_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Builds every target with clang, libFuzzer, ASan and UBSan into the folder given.
fuzz_build() { # build dir, jobs
  local dir=$1 jobs=$2
  # The library is instrumented for coverage too, not only the targets.
  local instrument=-fsanitize=fuzzer-no-link
  CC=clang CXX=clang++ cmake -S "$fuzz_root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_SHARED_LIBS=OFF \
    -DZOL_BUILD_FUZZ=ON -DZOL_BUILD_TESTS=OFF -DZOL_BUILD_TOOLS=OFF -DZOL_BUILD_BENCH=OFF \
    -DZOL_SANITIZE=address,undefined -DCMAKE_C_FLAGS="$instrument" -DCMAKE_CXX_FLAGS="$instrument" \
    > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs" > "$dir.build.log" 2>&1 || { tail -40 "$dir.build.log"; return 1; }
}

# One line per target: area, then the executable's path. Fails when an area builds none.
fuzz_targets() { # build dir
  local dir=$1 list area found target
  for list in "$fuzz_root"/fuzz/*/CMakeLists.txt; do
    [ -e "$list" ] || continue
    area=$(basename "$(dirname "$list")")
    found=0
    while read -r target; do
      echo "$area $target"
      found=1
    done < <(find "$dir/fuzz/$area" -maxdepth 1 -type f -perm -u+x | sort)
    [ $found = 1 ] || { echo "fuzz/$area builds no fuzz target" >&2; return 1; }
  done
}

# The seed folders of a target that exist, one a line: its corpus first.
fuzz_seeds() { # area, target name
  local folder
  for folder in "$fuzz_root/fuzz/$1/corpus/$2" "$fuzz_root/tests/asset/fixtures/$1"; do
    [ -d "$folder" ] && echo "$folder"
  done
  return 0
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$fuzz_root/fuzz/support/lsan-suppressions.txt
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
