#!/usr/bin/env bash
# Installs zol into a temporary prefix, then builds every example against the installed
# package: through find_package(zol) (shared and static) and through pkg-config; runs the
# demo from both builds and a program whose sound the installed zol_add_resources() embedded;
# builds and runs the C tour from a project that enables C alone, on both libraries.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=$(nproc)
log="$work/log"
step() { "$@" > "$log" 2>&1 || { cat "$log"; echo "install check failed: $*"; exit 1; }; }

# The plain build of scripts/test is reused when it is there.
build="$root/build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  build="$work/build"
  step cmake -S "$root" -B "$build" -DZOL_BUILD_TESTS=OFF
fi
step cmake --build "$build" -j "$jobs"
prefix="$work/prefix"
step cmake --install "$build" --prefix "$prefix"
for file in include/zol.hpp include/zolVersion.h lib/libzol.a lib/pkgconfig/zol.pc \
            lib/cmake/zol/zolConfig.cmake lib/cmake/zol/zolConfigVersion.cmake bin/zolplay; do
  [ -e "$prefix/$file" ] || { echo "install check: $file was not installed"; exit 1; }
done
ls "$prefix"/lib/libzol.so.* > /dev/null
version=$(sed -n 's/^project(zol VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
"$prefix/bin/zolplay" --version | grep -q "zol $version"

# find_package(zol)
step cmake -S "$root/tests/install/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DZOL_EXAMPLES_DIR="$root/examples" -DZOL_EXPECTED_VERSION="$version"
step cmake --build "$work/consumer" -j "$jobs"
step "$work/consumer/zol_example_demo" --out "$work/cmake-shared.wav" "$root/examples/demo/sounds"
step "$work/consumer/zol_example_demo_static" --out "$work/cmake-static.wav" "$root/examples/demo/sounds"
cmp "$work/cmake-shared.wav" "$work/cmake-static.wav"
step "$work/consumer/resource_check"

# find_package(zol) from a C-only project: the package alone brings what the static link needs.
step cmake -S "$root/tests/install/c_consumer" -B "$work/c_consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DZOL_EXAMPLES_DIR="$root/examples"
step cmake --build "$work/c_consumer" -j "$jobs"
step "$work/c_consumer/zol_example_c_tour" "$work"
step "$work/c_consumer/zol_example_c_tour_static" "$work"

# pkg-config, shared and static
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
[ "$(pkg-config --modversion zol)" = "$version" ]
cflags=$(pkg-config --cflags zol)
libs=$(pkg-config --libs zol)
static_libs=$(pkg-config --static --libs zol)
static_libs=${static_libs/-lzol/-l:libzol.a}
mkdir -p "$work/pc"
for dir in "$root"/examples/*/; do
  name=zol_example_$(basename "$dir")
  mapfile -t c_sources < <(find "$dir" -maxdepth 1 -name '*.c')
  mapfile -t cxx_sources < <(find "$dir" -maxdepth 1 -name '*.cpp')
  if [ ${#cxx_sources[@]} -gt 0 ]; then
    # shellcheck disable=SC2086
    step c++ -std=c++17 -Wall -Wextra -o "$work/pc/$name" "${cxx_sources[@]}" $cflags $libs
    # shellcheck disable=SC2086
    step c++ -std=c++17 -o "$work/pc/${name}_static" "${cxx_sources[@]}" $cflags $static_libs
  elif [ ${#c_sources[@]} -gt 0 ]; then
    # shellcheck disable=SC2086
    step cc -std=c99 -Wall -Wextra -o "$work/pc/$name" "${c_sources[@]}" $cflags $libs
    # shellcheck disable=SC2086
    step cc -std=c99 -o "$work/pc/${name}_static" "${c_sources[@]}" $cflags $static_libs
  fi
done
LD_LIBRARY_PATH="$prefix/lib" step "$work/pc/zol_example_demo" --out "$work/pc-shared.wav" "$root/examples/demo/sounds"
step "$work/pc/zol_example_demo_static" --out "$work/pc-static.wav" "$root/examples/demo/sounds"
cmp "$work/cmake-shared.wav" "$work/pc-shared.wav"
cmp "$work/cmake-shared.wav" "$work/pc-static.wav"
echo "install check passed: CMake package (C++ and C-only projects) and pkg-config, shared and static"
