#!/usr/bin/env bash
# The sound-server tests against a real PulseAudio daemon (two null sinks, "a" and "b"), in
# the plain build, under AddressSanitizer and UndefinedBehaviorSanitizer, and under
# ThreadSanitizer (with libpulse's own lock-free hand-overs suppressed). Without a daemon the
# tests skip themselves, so here a daemon that does not start fails the stage.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
source scripts/lib/pulse.sh
targets=(zol_pulse_tests zol_pulse_absent_tests)
labels="^(zol_pulse_tests|zol_pulse_absent_tests|zol_alsa_capture_tests)\$"

build_suite() { # build-dir, cmake options...
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}" zol_alsa_capture_tests
}
# The same configurations as scripts/test and 50-tsan.sh, so their builds are reused.
build_suite build -DZOL_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
build_suite build-asan -DZOL_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Debug -DZOL_SANITIZE=address,undefined
build_suite build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOL_SANITIZE=thread -DZOL_BUILD_TOOLS=OFF

trap stop_pulse EXIT
start_pulse
echo "-- $(pactl info | grep -E '^Server (Name|Version)' | tr '\n' ' ')"
# The tone tests play 5 ms blocks through the server and fail when it runs dry: they run one at a
# time after the others, so that the other tests' servers and recorders do not starve them.
run_suite() { # build-dir
  ctest --test-dir "$1" -L "$labels" -E "$tones" --output-on-failure -j "$(nproc)" --timeout 120
  ctest --test-dir "$1" -L "$labels" -R "$tones" --output-on-failure --timeout 120
}
tones='PulseTone\.'
# The ALSA capture tests run again here: a running server must not change what they see.
run_suite build
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/platform/tsan-libpulse.supp" \
  run_suite build-tsan
