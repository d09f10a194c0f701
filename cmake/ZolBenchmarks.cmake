# The benchmarks' one switch for peer libraries and the two steps every benchmark takes.
option(ZOL_BENCH_PEERS "Measure peer libraries beside zol (OpenAL Soft, SDL2_mixer, libxmp, libopenmpt)" OFF)

# zol_add_benchmark(NAME SOURCES files... [INCLUDES dirs...] [LIBRARIES libs...]): a benchmark
# program with warnings on, linked to Google Benchmark and LIBRARIES (zol when none are named).
function(zol_add_benchmark name)
  cmake_parse_arguments(arg "" "" "SOURCES;INCLUDES;LIBRARIES" ${ARGN})
  if(NOT arg_LIBRARIES)
    set(arg_LIBRARIES zol)
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${arg_INCLUDES})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} benchmark::benchmark)
endfunction()

# zol_add_bench_peers(TARGET MODULES pkg-config-modules... SOURCES files...): with
# ZOL_BENCH_PEERS on, the benchmark also builds the sources that drive its peers, links the
# peers and sees ZOL_BENCH_PEERS defined; without it, nothing.
function(zol_add_bench_peers target)
  cmake_parse_arguments(arg "" "" "MODULES;SOURCES" ${ARGN})
  if(NOT ZOL_BENCH_PEERS)
    return()
  endif()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(${target}_peers REQUIRED IMPORTED_TARGET ${arg_MODULES})
  target_sources(${target} PRIVATE ${arg_SOURCES})
  target_compile_definitions(${target} PRIVATE ZOL_BENCH_PEERS)
  target_link_libraries(${target} PRIVATE PkgConfig::${target}_peers)
endfunction()
