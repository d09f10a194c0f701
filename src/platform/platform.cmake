# The audio backends of the platform layer.
if(NOT WIN32)
  option(ZOL_WITH_ALSA "Play through ALSA (without it only the time-keeping null device exists)" ON)
  if(ZOL_WITH_ALSA)
    find_package(ALSA)
    if(NOT ALSA_FOUND)
      message(FATAL_ERROR "ALSA development files not found: install libasound2-dev, "
                          "or configure with -DZOL_WITH_ALSA=OFF to build with the null device only.")
    endif()
  endif()
endif()

set(zol_platform_dir "${CMAKE_CURRENT_LIST_DIR}")

# zol_add_platform_backends(target): the backend sources and libraries of one library target.
function(zol_add_platform_backends target)
  if(WIN32)
    target_link_libraries(${target} PRIVATE winmm)
  elseif(ZOL_WITH_ALSA)
    target_sources(${target} PRIVATE "${zol_platform_dir}/alsa/zolAlsaSink.cpp"
                                     "${zol_platform_dir}/alsa/zolAlsaWrite.cpp")
    target_compile_definitions(${target} PRIVATE ZOL_HAVE_ALSA)
    target_link_libraries(${target} PRIVATE ALSA::ALSA)
  endif()
endfunction()
