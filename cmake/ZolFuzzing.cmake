# zol_add_fuzz_target(name source...): a libFuzzer executable linked with zol, able to include
# fuzz/support and tests/support. scripts/test.d/30-fuzz.sh and scripts/fuzz-long run every
# executable that a fuzz/<area>/CMakeLists.txt builds, seeded with fuzz/<area>/corpus/<name>/.
function(zol_add_fuzz_target name)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/fuzz/support" "${PROJECT_SOURCE_DIR}/tests/support")
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer -Wall -Wextra)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE zol)
endfunction()
