# The decoders of compressed sound files, each from its reference library: ZOL_WITH_<CODEC> is
# AUTO (used when pkg-config finds it; a cross build does not look for it), ON (required) or
# OFF. A build without a decoder refuses that codec's files with a reason.
set(zol_codec_names VORBIS OPUS FLAC MP3)
set(zol_codec_VORBIS_module vorbisfile)
set(zol_codec_OPUS_module opusfile)
set(zol_codec_FLAC_module flac)
set(zol_codec_MP3_module libmpg123)
set(zol_codec_VORBIS_label "Ogg Vorbis (libvorbisfile)")
set(zol_codec_OPUS_label "Ogg Opus (libopusfile)")
set(zol_codec_FLAC_label "FLAC (libFLAC)")
set(zol_codec_MP3_label "MP3 (libmpg123)")
set(zol_codec_VORBIS_source zolVorbisDecoder.cpp)
set(zol_codec_OPUS_source zolOpusDecoder.cpp)
set(zol_codec_FLAC_source zolFlacDecoder.cpp)
set(zol_codec_MP3_source zolMp3Decoder.cpp)

set(zol_codecs_built "")
foreach(codec IN LISTS zol_codec_names)
  set(ZOL_WITH_${codec} AUTO CACHE STRING "Decode ${zol_codec_${codec}_label}: AUTO, ON or OFF")
  set_property(CACHE ZOL_WITH_${codec} PROPERTY STRINGS AUTO ON OFF)
  set(wanted ${ZOL_WITH_${codec}})
  if(wanted STREQUAL "OFF" OR (wanted STREQUAL "AUTO" AND CMAKE_CROSSCOMPILING))
    continue()
  endif()
  find_package(PkgConfig QUIET)
  # The prefix is the module's name in capitals, which the packaging turns back into it.
  string(TOUPPER "${zol_codec_${codec}_module}" prefix)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${zol_codec_${codec}_module})
  endif()
  if(${prefix}_FOUND)
    list(APPEND zol_codecs_built ${codec})
    set(zol_codec_${codec}_target PkgConfig::${prefix})
  elseif(wanted STREQUAL "ON")
    message(FATAL_ERROR "ZOL_WITH_${codec}=ON but pkg-config finds no ${zol_codec_${codec}_module}: "
                        "install its development package or configure with -DZOL_WITH_${codec}=OFF.")
  endif()
endforeach()

set(zol_codec_labels "")
foreach(codec IN LISTS zol_codecs_built)
  list(APPEND zol_codec_labels "${zol_codec_${codec}_label}")
endforeach()
if(zol_codec_labels)
  string(REPLACE ";" ", " zol_codec_labels "${zol_codec_labels}")
else()
  set(zol_codec_labels "none")
endif()
message(STATUS "zol decoders built in: ${zol_codec_labels}")
# For the tests, which check each codec built in and the refusal of each left out.
set(ZOL_CODECS_BUILT "${zol_codecs_built}" CACHE INTERNAL "The decoders built in")

set(zol_codec_dir "${CMAKE_CURRENT_LIST_DIR}/../src/asset/codec")

# The decoder sources that the glob of src/ must leave to zol_add_codecs.
set(zol_codec_sources "")
foreach(codec IN LISTS zol_codec_names)
  list(APPEND zol_codec_sources "${zol_codec_${codec}_source}")
endforeach()

# zol_add_codecs(target): the decoders built in, with their libraries and ZOL_HAVE_<CODEC>.
function(zol_add_codecs target)
  foreach(codec IN LISTS zol_codecs_built)
    target_sources(${target} PRIVATE "${zol_codec_dir}/${zol_codec_${codec}_source}")
    target_compile_definitions(${target} PRIVATE ZOL_HAVE_${codec})
    target_link_libraries(${target} PRIVATE ${zol_codec_${codec}_target})
  endforeach()
endfunction()
