# Cross-building for 64-bit Windows with Debian's mingw-w64. The library itself uses only
# Win32 threads (the default win32 thread model); ZOL_MINGW_THREADS=posix gives the
# compilers whose C++ library has std::thread, which GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZOL_MINGW_PREFIX x86_64-w64-mingw32)
if(NOT ZOL_MINGW_THREADS)
  set(ZOL_MINGW_THREADS win32)
endif()
set(ZOL_MINGW_THREADS ${ZOL_MINGW_THREADS} CACHE STRING "Thread model of the mingw-w64 compilers: win32 or posix")
set(CMAKE_C_COMPILER ${ZOL_MINGW_PREFIX}-gcc-${ZOL_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${ZOL_MINGW_PREFIX}-g++-${ZOL_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${ZOL_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZOL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The compiler's runtime goes into each binary, so wine needs no DLLs from the compiler.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
