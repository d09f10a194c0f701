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
  # The sound-server sink needs libpulse's headers only: the library itself is loaded at run time.
  find_path(ZOL_PULSE_INCLUDE_DIR pulse/pulseaudio.h)
  if(ZOL_PULSE_INCLUDE_DIR)
    set(zol_pulse_found ON)
  else()
    set(zol_pulse_found OFF)
  endif()
  option(ZOL_WITH_PULSE "Play through a sound server (PulseAudio, PipeWire) with libpulse loaded at run time"
         ${zol_pulse_found})
  if(ZOL_WITH_PULSE AND NOT ZOL_PULSE_INCLUDE_DIR)
    message(FATAL_ERROR "libpulse headers not found: install libpulse-dev, or configure with -DZOL_WITH_PULSE=OFF.")
  endif()
endif()

set(zol_platform_dir "${CMAKE_CURRENT_LIST_DIR}")

# zol_add_platform_backends(target): the backend sources and libraries of one library target.
function(zol_add_platform_backends target)
  if(WIN32)
    target_link_libraries(${target} PRIVATE winmm ole32 uuid)
  elseif(ZOL_WITH_ALSA)
    target_sources(${target} PRIVATE "${zol_platform_dir}/alsa/zolAlsaSink.cpp"
                                     "${zol_platform_dir}/alsa/zolAlsaDevices.cpp"
                                     "${zol_platform_dir}/alsa/zolAlsaWrite.cpp")
    target_compile_definitions(${target} PRIVATE ZOL_HAVE_ALSA)
    target_link_libraries(${target} PRIVATE ALSA::ALSA)
  endif()
  if(NOT WIN32 AND ZOL_WITH_PULSE)
    target_sources(${target} PRIVATE "${zol_platform_dir}/pulse/zolPulseLibrary.cpp"
                                     "${zol_platform_dir}/pulse/zolPulseConnection.cpp"
                                     "${zol_platform_dir}/pulse/zolPulseSink.cpp"
                                     "${zol_platform_dir}/pulse/zolPulseDevices.cpp")
    target_include_directories(${target} PRIVATE "${ZOL_PULSE_INCLUDE_DIR}")
    target_compile_definitions(${target} PRIVATE ZOL_HAVE_PULSE)
  endif()
endfunction()
