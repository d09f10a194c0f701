#!/usr/bin/env bash
# Cross-builds the library for Windows with mingw-w64 and runs its Windows tests under
# wine: wine's ALSA default made a file (the bytes reaching the device must be the ones
# written), then no audio device at all (open must refuse). Installs nothing itself.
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
quiet cmake -S . -B "$dir/tests" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DZOL_MINGW_THREADS=posix \
  -DCMAKE_BUILD_TYPE=Release -DZOL_BUILD_TOOLS=OFF -DGTest_DIR="$dir/googletest-install/lib/cmake/GTest"
quiet cmake --build "$dir/tests" -j "$jobs" --target zol_windows_tests
tests=$dir/tests/tests/windows
# The tests run against the shipped library.
cp "$dir/library/src/libzol.dll" "$tests/"

export WINEPREFIX=$dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
trap 'timeout 30 wineserver -k > /dev/null 2>&1 || true' EXIT
timeout 240 wineboot -i >> "$log" 2>&1 || { tail -20 "$log"; exit 1; }

capture=$dir/capture.raw
cat > "$dir/asound-capture.conf" <<CONF
pcm.!default { type file slave.pcm "null" format "raw" file "$capture" }
CONF
echo 'pcm.!default { type hw card 99 }' > "$dir/asound-none.conf"

run_tests() { # mode, alsa config
  echo "-- wine, audio: $1"
  (cd "$tests" && ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$2" ZOL_WINE_AUDIO=$1 \
    ZOL_CAPTURE_FILE="Z:${capture//\//\\}" timeout 120 wine ./zol_windows_tests.exe --gtest_brief=1)
}
rm -f "$capture"
run_tests capture "$dir/asound-capture.conf"
run_tests none "$dir/asound-none.conf"
