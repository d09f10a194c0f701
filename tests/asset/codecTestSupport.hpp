// Which decoders the library under test was built with: CMake defines ZOL_TEST_HAVE_<CODEC>
// for each one in ZOL_CODECS_BUILT.
#ifndef ZOL_CODEC_TEST_SUPPORT_HPP
#define ZOL_CODEC_TEST_SUPPORT_HPP

namespace codecTest {

#ifdef ZOL_TEST_HAVE_VORBIS
const bool vorbisBuilt = true;
#else
const bool vorbisBuilt = false;
#endif
#ifdef ZOL_TEST_HAVE_OPUS
const bool opusBuilt = true;
#else
const bool opusBuilt = false;
#endif
#ifdef ZOL_TEST_HAVE_FLAC
const bool flacBuilt = true;
#else
const bool flacBuilt = false;
#endif
#ifdef ZOL_TEST_HAVE_MP3
const bool mp3Built = true;
#else
const bool mp3Built = false;
#endif

} // namespace codecTest

#endif
