# zol_add_fuzzer(name SOURCES file... [SEEDS folder...])
#
# A libFuzzer target. Each one lands in <build>/fuzzers/ beside a manifest naming its area
# (the fuzz/ folder it came from) and its seed folders, which scripts/test.d/30-fuzz.sh reads
# to run every target. The stage builds with clang and -fsanitize=fuzzer-no-link.
function(zol_add_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 FUZZ "" "" "SOURCES;SEEDS")
  if(NOT FUZZ_SOURCES)
    message(FATAL_ERROR "zol_add_fuzzer: ${name} has no SOURCES")
  endif()
  add_executable(${name} ${FUZZ_SOURCES})
  target_link_libraries(${name} PRIVATE zol)
  target_compile_options(${name} PRIVATE -Wall -Wextra -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzzers")
  get_filename_component(area "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  set(seeds "")
  foreach(folder IN LISTS FUZZ_SEEDS)
    get_filename_component(folder "${folder}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    string(APPEND seeds "seed=${folder}\n")
  endforeach()
  file(WRITE "${CMAKE_BINARY_DIR}/fuzzers/${name}.fuzzer" "area=${area}\n${seeds}")
endfunction()
