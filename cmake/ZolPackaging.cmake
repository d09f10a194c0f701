# Installing zol: headers, the shared and the static library, a CMake package
# (find_package(zol) gives zol::zol and zol::zol_static) and zol.pc for pkg-config.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The version lives in project(); the header hosts compile against must say the same.
file(STRINGS "${PROJECT_SOURCE_DIR}/include/zolVersion.h" zol_version_lines REGEX "^#define ZOL_VERSION_(MAJOR|MINOR|PATCH) ")
foreach(part MAJOR MINOR PATCH)
  string(REGEX MATCH "ZOL_VERSION_${part} ([0-9]+)" zol_match "${zol_version_lines}")
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION_${part})
    message(FATAL_ERROR "include/zolVersion.h says ZOL_VERSION_${part} ${CMAKE_MATCH_1}, "
                        "project() says ${PROJECT_VERSION}: update one of them")
  endif()
endforeach()

if(TARGET zol_static)
  set(zol_install_targets zol zol_static)
else()
  set(zol_install_targets zol)
endif()

install(TARGETS ${zol_install_targets} EXPORT zolTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY "${PROJECT_SOURCE_DIR}/include/" DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")

set(zol_cmake_dir "${CMAKE_INSTALL_LIBDIR}/cmake/zol")
install(EXPORT zolTargets NAMESPACE zol:: DESTINATION "${zol_cmake_dir}")

# What a static link needs besides libzol.a: the dependencies of the static library, the C++
# runtime among them.
if(TARGET zol_static)
  get_target_property(zol_link_libraries zol_static LINK_LIBRARIES)
else()
  get_target_property(zol_link_libraries zol LINK_LIBRARIES)
endif()
set(ZOL_CONFIG_DEPENDENCIES "find_dependency(Threads)")
set(ZOL_PC_LIBS_PRIVATE "")
set(ZOL_PC_REQUIRES_PRIVATE "")
foreach(library IN LISTS zol_link_libraries)
  if(library STREQUAL "Threads::Threads")
    if(CMAKE_THREAD_LIBS_INIT)
      string(APPEND ZOL_PC_LIBS_PRIVATE " ${CMAKE_THREAD_LIBS_INIT}")
    endif()
  elseif(library MATCHES "^ALSA::")
    string(APPEND ZOL_CONFIG_DEPENDENCIES "\nfind_dependency(ALSA)")
    string(APPEND ZOL_PC_REQUIRES_PRIVATE " alsa")
  elseif(library MATCHES "^PkgConfig::")
    # The imported target the exported static library names is made again in the consumer
    # (the decoders: PkgConfig::VORBISFILE is the module vorbisfile).
    string(REGEX REPLACE "^PkgConfig::" "" prefix "${library}")
    string(TOLOWER "${prefix}" module)
    if(NOT ZOL_CONFIG_DEPENDENCIES MATCHES "find_dependency\\(PkgConfig\\)")
      string(APPEND ZOL_CONFIG_DEPENDENCIES "\nfind_dependency(PkgConfig)")
    endif()
    string(APPEND ZOL_CONFIG_DEPENDENCIES "\npkg_check_modules(${prefix} REQUIRED QUIET IMPORTED_TARGET ${module})")
    string(APPEND ZOL_PC_REQUIRES_PRIVATE " ${module}")
  elseif(library MATCHES "^[A-Za-z0-9_.+-]+$" AND NOT TARGET ${library})
    string(APPEND ZOL_PC_LIBS_PRIVATE " -l${library}")
  endif()
endforeach()

configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/zolConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/zolConfig.cmake" INSTALL_DESTINATION "${zol_cmake_dir}")
# 0.x: a new minor version may change the interface.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/zolConfigVersion.cmake"
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
# ZolResources.cmake comes along, so hosts get zol_add_resources() from find_package(zol).
install(FILES "${PROJECT_BINARY_DIR}/zolConfig.cmake" "${PROJECT_BINARY_DIR}/zolConfigVersion.cmake"
  "${PROJECT_SOURCE_DIR}/cmake/ZolResources.cmake" DESTINATION "${zol_cmake_dir}")

# The prefix is found from the file's own place, so the package works from any --prefix.
file(RELATIVE_PATH ZOL_PC_PREFIX_FROM_PCFILEDIR "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" ZOL_PC_PREFIX_FROM_PCFILEDIR "${ZOL_PC_PREFIX_FROM_PCFILEDIR}")
configure_file("${PROJECT_SOURCE_DIR}/cmake/zol.pc.in" "${PROJECT_BINARY_DIR}/zol.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/zol.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
