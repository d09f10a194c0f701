# cmake -DLIBRARY=libzol.so -DOBJDUMP=objdump -P check_no_libpulse.cmake
# Fails when the library names libpulse among the libraries it needs: it must load it itself.
execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
if(NOT needed)
  message(FATAL_ERROR "no NEEDED entries read from ${LIBRARY}")
endif()
if(needed MATCHES "libpulse")
  message(FATAL_ERROR "${LIBRARY} links libpulse: ${needed}")
endif()
message(STATUS "${LIBRARY} needs: ${needed}")
