#!/usr/bin/env bash
# Cross-builds the library and its tests for 64-bit ARM Linux, where the mixer uses its NEON
# loops, and runs every test under qemu-aarch64 (the differential test checks NEON against the
# plain frame loop), then the mixer tests once more under AddressSanitizer, which sees a NEON
# load that reads past a sound's data where the bytes compared cannot. ALSA is off: the tests
# need only the null and recording devices. Installs nothing itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
dir=$root/build-aarch64
toolchain=$root/cmake/aarch64-linux-gnu.cmake
jobs=$(nproc)
mkdir -p "$dir"
log=$dir/build.log
: > "$log"
quiet() { "$@" >> "$log" 2>&1 || { tail -40 "$log"; return 1; }; }

# GoogleTest from Debian's sources, built with the cross compiler.
quiet cmake -S /usr/src/googletest -B "$dir/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$dir/googletest-install"
quiet cmake --build "$dir/googletest" -j "$jobs"
quiet cmake --install "$dir/googletest"

quiet cmake -S . -B "$dir/tests" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DZOL_BUILD_TESTS=ON \
  -DZOL_WITH_ALSA=OFF -DZOL_BUILD_TOOLS=OFF -DGTest_DIR="$dir/googletest-install/lib/cmake/GTest"
quiet cmake --build "$dir/tests" -j "$jobs"

# The toolchain names qemu as the emulator, so ctest runs each test binary through it.
ctest --test-dir "$dir/tests" --output-on-failure -j "$jobs" --timeout 300

# The plain loops are checked under the sanitizers natively; here only what differs on ARM.
# LeakSanitizer does not run under qemu.
quiet cmake -S . -B "$dir/asan" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Debug -DZOL_BUILD_TESTS=ON \
  -DZOL_SANITIZE=address,undefined -DZOL_WITH_ALSA=OFF -DZOL_BUILD_TOOLS=OFF \
  -DGTest_DIR="$dir/googletest-install/lib/cmake/GTest"
quiet cmake --build "$dir/asan" -j "$jobs" --target zol_mixer_tests
echo "-- zol_mixer_tests under AddressSanitizer and UndefinedBehaviorSanitizer (qemu, 4 shards at once)"
# Emulated and sanitized, the differential tests take minutes: four shards share the cores.
shards=4
pids=()
for shard in $(seq 0 $((shards - 1))); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard \
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    timeout 900 qemu-aarch64 -L /usr/aarch64-linux-gnu "$dir/asan/tests/speaker/zol_mixer_tests" --gtest_brief=1 \
    --gtest_filter='-*KernelLevel*Generic' > "$dir/asan/shard$shard.log" 2>&1 &
  pids+=($!)
done
failed=0
for shard in $(seq 0 $((shards - 1))); do
  wait "${pids[$shard]}" || failed=1
  cat "$dir/asan/shard$shard.log"
done
[ "$failed" = 0 ] || { echo "zol_mixer_tests failed under qemu"; exit 1; }
