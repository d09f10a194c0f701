#!/usr/bin/env bash
# The threaded tests (driver, speaker playback end to end, device faults, host threads racing the mixer,
# threads waiting for events, streams and their feeder) under ThreadSanitizer; any report fails the stage.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
dir=build-tsan
targets=(zol_driver_tests zol_alsa_capture_tests zol_device_fault_tests zol_thread_tests zol_event_wait_tests zol_stream_tests)
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOL_SANITIZE=thread -DZOL_BUILD_TESTS=ON -DZOL_BUILD_TOOLS=OFF \
  > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"
labels=$(IFS='|'; echo "${targets[*]}")
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  timeout 600 ctest --test-dir "$dir" -L "^($labels)\$" --output-on-failure -j "$(nproc)" --timeout 120
