#!/usr/bin/env bash
# Cross-builds the library for Windows with mingw-w64, and every unit test and the C tour
# against it, then runs them under wine. The Windows platform tests run twice: with wine's ALSA
# default made a file (the bytes reaching the device must be the ones written), then with no
# audio device at all (open must refuse); the device list once more through a PulseAudio daemon.
# Every other test program runs with a default device that swallows its blocks, several at once. tests/windows/not-on-windows.txt lists what cannot
# run on Windows and why; that is all that is left out. Installs nothing itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
dir=$root/build-windows
toolchain=$root/cmake/mingw-w64.cmake
jobs=$(nproc)
mkdir -p "$dir"
log=$dir/build.log
: > "$log"
quiet() { "$@" >> "$log" 2>&1 || { tail -40 "$log"; return 1; }; }

# The library as shipped: Win32 threads only.
quiet cmake -S . -B "$dir/library" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DZOL_BUILD_TESTS=OFF -DZOL_BUILD_TOOLS=OFF
quiet cmake --build "$dir/library" -j "$jobs"

# GoogleTest from Debian's sources and the tests, with the posix thread model GoogleTest needs.
quiet cmake -S /usr/src/googletest -B "$dir/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DZOL_MINGW_THREADS=posix -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$dir/googletest-install"
quiet cmake --build "$dir/googletest" -j "$jobs"
quiet cmake --install "$dir/googletest"
quiet cmake -S . -B "$dir/tests" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DZOL_MINGW_THREADS=posix -DZOL_BUILD_TESTS=ON \
  -DCMAKE_BUILD_TYPE=Release -DZOL_BUILD_TOOLS=OFF -DGTest_DIR="$dir/googletest-install/lib/cmake/GTest"
quiet cmake --build "$dir/tests" -j "$jobs"
# The C tour, built as a host builds it.
quiet cmake -S . -B "$dir/examples" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DZOL_BUILD_TESTS=OFF
quiet cmake --build "$dir/examples" -j "$jobs" --target zol_example_c_tour

# Every program runs against the shipped library.
mapfile -t programs < <(find "$dir/tests/tests" -name 'zol_*_tests.exe' | sort)
for program in "${programs[@]}" "$dir/examples/examples/c_tour/zol_example_c_tour.exe"; do
  cp "$dir/library/src/libzol.dll" "$(dirname "$program")/"
done

export WINEPREFIX=$dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
trap 'timeout 30 wineserver -k > /dev/null 2>&1 || true' EXIT
timeout 240 wineboot -i >> "$log" 2>&1 || { tail -20 "$log"; exit 1; }

capture=$dir/capture.raw
cat > "$dir/asound-capture.conf" <<CONF
pcm.!default { type file slave.pcm "null" format "raw" file "$capture" }
CONF
echo 'pcm.!default { type hw card 99 }' > "$dir/asound-none.conf"
echo 'pcm.!default { type file slave.pcm "null" format "raw" file "/dev/null" }' > "$dir/asound-sink.conf"

platform=$dir/tests/tests/windows
run_platform_tests() { # mode, alsa config
  echo "-- wine, zol_windows_tests, audio: $1"
  (cd "$platform" && ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$2" ZOL_WINE_AUDIO=$1 \
    ZOL_CAPTURE_FILE="Z:${capture//\//\\}" timeout 120 wine ./zol_windows_tests.exe --gtest_brief=1)
}
rm -f "$capture"
run_platform_tests capture "$dir/asound-capture.conf"
run_platform_tests none "$dir/asound-none.conf"
# Through a PulseAudio server wine lists an endpoint a sink, named by the sink's description:
# both null sinks are "Null Output", and zol's names must still tell them apart. There wine also
# reports a new default output (set in its configuration) to the programs running.
(
  source scripts/lib/pulse.sh
  trap stop_pulse EXIT
  start_pulse
  echo "-- wine, zol_windows_tests, audio: PulseAudio's sinks a and b"
  cd "$platform"
  PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native ZOL_WINE_AUDIO=server timeout 120 wine ./zol_windows_tests.exe \
    --gtest_brief=1 --gtest_filter=WindowsDriver.EveryListedDeviceOpensByItsName:WindowsDriver.OutputOnTheDefaultFollowsANewDefault
)

exclusions=$root/tests/windows/not-on-windows.txt
echo "-- not run on Windows (tests/windows/not-on-windows.txt):"
grep '^zol' "$exclusions" | sed 's/^/   /'

# The cases of one program that the list leaves out, as a GoogleTest filter.
filter_for() { # program name
  local cases
  cases=$(grep -o "^$1:[^ ]*" "$exclusions" | cut -d: -f2 | paste -sd: -)
  if [ -n "$cases" ]; then echo "--gtest_filter=-$cases"; else echo "--gtest_filter=*"; fi
}
run_program() { # program path
  local program=$1 name out
  name=$(basename "$program" .exe)
  [ "$name" = zol_windows_tests ] && return 0
  if out=$(cd "$(dirname "$program")" && ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$dir/asound-sink.conf" \
             timeout 600 wine "./$name.exe" --gtest_brief=1 "$(filter_for "$name")" 2>&1); then
    echo "-- wine, $name: $(echo "$out" | grep -E '^\[  PASSED  \]' | tail -1)"
  else
    echo "$out" | tail -60
    echo "-- wine, $name failed"
    return 1
  fi
}
export -f run_program filter_for
export dir exclusions
printf '%s\n' "${programs[@]}" | xargs -P "$jobs" -I{} bash -c 'run_program "$1"' _ {}

echo "-- wine, zol_example_c_tour"
(cd "$dir/examples/examples/c_tour" && timeout 120 wine ./zol_example_c_tour.exe . > "$dir/c_tour.log" 2>&1) ||
  { cat "$dir/c_tour.log"; echo "zol_example_c_tour failed under wine"; exit 1; }
tail -1 "$dir/c_tour.log"
