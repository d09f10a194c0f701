#!/usr/bin/env bash
# The sound-server tests again, against PipeWire's PulseAudio server (pipewire, wireplumber and
# pipewire-pulse on a session bus of their own, started and stopped by scripts/pipewire-tests)
# in place of PulseAudio, in the plain build. The tests that kill and restart a server start
# a PulseAudio daemon of their own.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
cmake -S . -B build -DZOL_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo > build.configure.log 2>&1 ||
  { cat build.configure.log; exit 1; }
cmake --build build -j "$(nproc)" --target zol_pulse_tests
scripts/pipewire-tests --gtest_brief=1
