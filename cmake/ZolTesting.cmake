# Shared pieces of every test area: the support headers and zol_add_test().
add_library(zol_test_support INTERFACE)
target_include_directories(zol_test_support INTERFACE "${PROJECT_SOURCE_DIR}/tests/support")
target_link_libraries(zol_test_support INTERFACE zol GTest::gtest GTest::gtest_main)

# The same for tests that call the library's internal functions (src/ headers): zol_internals
# (src/CMakeLists.txt) links the static library, whose internal symbols are not hidden.
add_library(zol_internal_test_support INTERFACE)
target_include_directories(zol_internal_test_support INTERFACE "${PROJECT_SOURCE_DIR}/tests/support")
target_link_libraries(zol_internal_test_support INTERFACE zol_internals GTest::gtest GTest::gtest_main)
target_sources(zol_internal_test_support INTERFACE "${PROJECT_SOURCE_DIR}/tests/support/zolSpeakerAccess.cpp")

# zol_add_test(name source...): one GoogleTest executable, its cases registered with CTest
# and labelled with the executable's name. zol_add_internal_test() links the static library.
function(zol_add_test name)
  zol_add_test_on(zol_test_support ${name} ${ARGN})
endfunction()

function(zol_add_internal_test name)
  zol_add_test_on(zol_internal_test_support ${name} ${ARGN})
endfunction()

function(zol_add_test_on support name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE ${support})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  if(CMAKE_CROSSCOMPILING)
    # Programs for another system cannot be asked for their cases; the stage that
    # cross-builds them runs them whole.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${name}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${name}")
  endif()
endfunction()

# Tests that cannot run on Windows are listed, with the reason, in tests/windows/not-on-windows.txt;
# on Windows each listed program sets zol_not_here_<name>, which its area's CMakeLists.txt checks.
if(WIN32)
  file(STRINGS "${PROJECT_SOURCE_DIR}/tests/windows/not-on-windows.txt" zol_windows_exclusions REGEX "^zol")
  foreach(line IN LISTS zol_windows_exclusions)
    string(REGEX MATCH "^[^ :]+[ ]" whole "${line}")
    if(whole)
      string(STRIP "${whole}" whole)
      set(zol_not_here_${whole} TRUE)
    endif()
  endforeach()
endif()
