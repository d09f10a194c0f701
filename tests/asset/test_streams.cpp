// Streams against the same files loaded whole as sounds, through the render driver: the feeder
// is held and fed by the test, so every block is known.
#include <gtest/gtest.h>

#include <stdio.h>
#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "codecTestSupport.hpp"
#include "soundTestSupport.hpp"
#include "asset/zolStreamState.hpp"
#include "speaker/zolSincTables.hpp"
#include "speaker/zolSpeakerState.hpp"
#include "speaker/zolStreamFeeder.hpp"
#include "zolTestAccess.hpp"
#include "zolTestDevice.hpp"

namespace {
std::vector<unsigned char> readFixture(const std::string& name) {
    std::vector<unsigned char> bytes;
    FILE* f = fopen((std::string(ZOL_SOUND_FIXTURES) + "/" + name).c_str(), "rb");
    if (!f) return bytes;
    unsigned char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(f);
    return bytes;
}

struct Output {
    zolRenderDriver driver;
    zolSpeaker speaker;
    explicit Output(unsigned int rate) { EXPECT_EQ(speaker.open(&driver, rate, 16, true, 2, 2), ZOL_OK); }
    std::vector<int16_t> render(unsigned int frames) {
        std::vector<int16_t> out(2 * frames);
        EXPECT_EQ(driver.render(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(out.size() * 2)), 0);
        return out;
    }
};

struct Codec {
    const char* file;
    bool built;
    // How far a sample may part from a continuous decode after a seek: libmpg123 (1.31.2)
    // decodes some frames of this MPEG-2 joint-stereo file 1 LSB apart once it has seeked.
    int seekTolerance;
};
const Codec codecs[] = {{"vorbis_stereo.ogg", codecTest::vorbisBuilt, 0},
                        {"opus_stereo.opus", codecTest::opusBuilt, 0},
                        {"flac_stereo.flac", codecTest::flacBuilt, 0},
                        {"mp3_stereo.mp3", codecTest::mp3Built, 1},
                        {"flac_mono.flac", codecTest::flacBuilt, 0},
                        {"flac_surround.flac", codecTest::flacBuilt, 0}};

// The largest difference between two renders of the same length.
int largestDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    int largest = a.size() == b.size() ? 0 : 65536;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}
const unsigned int blockFrames = 512;
} // namespace

namespace {
zolStreamFeeder& feeder(zolSpeaker& speaker) { return *zolTestAccess::speakerState(speaker)->feeder.load(); }
} // namespace

class StreamAgainstSound : public ::testing::TestWithParam<Codec> {};

// Plain, at another output rate (read from the file as it plays), looping over a region, in the
// quality modes (linear round a loop, whose wrap it reads as a sound does): the stream's frames
// are the sound's.
TEST_P(StreamAgainstSound, RendersTheSoundsFrames) {
    if (!GetParam().built) GTEST_SKIP() << "decoder not built";
    std::vector<unsigned char> file = readFixture(GetParam().file);
    ASSERT_FALSE(file.empty());
    struct Case {
        unsigned int outputRate;
        bool loop;
        bool fromFile;
        unsigned int quality;
    } cases[] = {{44100, false, false, 0},
                 {22050, false, true, 0},
                 {48000, true, false, 0},
                 {32000, true, true, 0},
                 {48000, false, false, ZOL_QUALITY_SINC},
                 {16000, false, true, ZOL_QUALITY_SINC},
                 {32000, true, true, ZOL_QUALITY_BEST},
                 {22050, false, false, ZOL_QUALITY_EXACT_PITCH}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.outputRate) + (c.fromFile ? " from the file" : "") + " quality " +
                     std::to_string(c.quality));
        zolSound sound;
        ASSERT_EQ(sound.load(file.data(), static_cast<unsigned int>(file.size()), 0), ZOL_OK);
        zolStream stream;
        if (c.fromFile)
            ASSERT_EQ(stream.load((std::string(ZOL_SOUND_FIXTURES) + "/" + GetParam().file).c_str()), ZOL_OK);
        else
            ASSERT_EQ(stream.load(file.data(), file.size(), false), ZOL_OK);
        EXPECT_EQ(stream.rate(), static_cast<unsigned int>(sound.frequency()));
        ASSERT_NE(stream.length(), zolStream::unknownLength);
        const unsigned int frames = static_cast<unsigned int>(stream.length());
        if (c.loop) {
            sound.loop(true);
            sound.loopRegion(frames / 3, frames / 2);
            stream.loop(true);
            stream.loopRegion(frames / 3, frames / 2);
            EXPECT_EQ(stream.loopStart(), frames / 3);
        }
        Output a(c.outputRate), b(c.outputRate);
        a.speaker.quality(c.quality);
        b.speaker.quality(c.quality);
        ASSERT_GE(a.speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL), 0);
        ASSERT_GE(b.speaker.playStream(&stream, ZOL_PLAY_ANY_CHANNEL), 0);
        feeder(b.speaker).held.store(true);
        const uint64_t outputFrames = 3ull * frames * c.outputRate / stream.rate() + 2 * blockFrames;
        for (uint64_t done = 0; done < outputFrames; done += blockFrames) {
            b.speaker.feedStreams();
            // The loop's seek may leave a decoder's frames within its tolerance, which linear reads.
            const int tolerance = c.loop && c.quality ? GetParam().seekTolerance : 0;
            ASSERT_LE(largestDifference(a.render(blockFrames), b.render(blockFrames)), tolerance) << "block at " << done;
        }
        EXPECT_EQ(stream.underruns(), 0u);
        zolEvent event;
        EXPECT_EQ(b.speaker.nextEvent(event), !c.loop);
        if (!c.loop) {
            EXPECT_EQ(event.reason, ZOL_EVENT_REACHED_END);
        }
    }
}

// A loop count: round the file's loop twice, then on to the end, frame for frame as a sound whose
// looping is switched off during its third time round; position() runs on past the loop.
TEST(Streams, LoopCountGoesRoundThatOftenThenPlaysToTheEnd) {
    if (!codecTest::flacBuilt) GTEST_SKIP() << "FLAC not built";
    std::vector<unsigned char> file = readFixture("flac_mono.flac");
    zolSound sound;
    zolStream stream;
    ASSERT_EQ(sound.load(file.data(), static_cast<unsigned int>(file.size()), 0), ZOL_OK);
    ASSERT_EQ(stream.load(file.data(), file.size(), false), ZOL_OK);
    ASSERT_EQ(stream.loopStart(), 1000u); // the file's tags: [1000, 5000)
    ASSERT_EQ(stream.loopEnd(), 5000u);
    sound.loop(true);
    stream.loop(true);
    stream.loopCount(2);
    EXPECT_EQ(stream.loopCount(), 2u);
    Output a(stream.rate()), b(stream.rate()); // one output frame a file frame
    zolChannel* voice = a.speaker.channel(a.speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    zolChannel* streamed = b.speaker.channel(b.speaker.playStream(&stream, ZOL_PLAY_ANY_CHANNEL));
    ASSERT_TRUE(voice && streamed);
    feeder(b.speaker).held.store(true);
    const unsigned int secondWrap = 5000 + 4000, thirdWrap = secondWrap + 4000;
    const unsigned int total = 22050 + 2 * 4000;
    for (unsigned int done = 0; done < total + 2 * blockFrames; done += blockFrames) {
        b.speaker.feedStreams();
        ASSERT_EQ(a.render(blockFrames), b.render(blockFrames)) << "block at " << done;
        if (done + blockFrames > secondWrap && done + blockFrames <= thirdWrap) voice->loop(false);
        if (done + blockFrames > thirdWrap && done + blockFrames < total) {
            EXPECT_EQ(streamed->position(), done + blockFrames - 2 * 4000);
        }
    }
    EXPECT_FALSE(streamed->playing());
    zolEvent event;
    ASSERT_TRUE(b.speaker.nextEvent(event));
    EXPECT_EQ(event.reason, ZOL_EVENT_REACHED_END);
}

// Seeking a playing stream: the next frame mixed is the one asked for, as a sound's position
// gives it, read on exactly from there; back to the start, into a loop, at or past a looping
// stream's loop end (the loop's start), past the end (the stream ends).
TEST_P(StreamAgainstSound, SeeksToTheFrameAsked) {
    if (!GetParam().built) GTEST_SKIP() << "decoder not built";
    std::vector<unsigned char> file = readFixture(GetParam().file);
    ASSERT_FALSE(file.empty());
    zolStream probe;
    ASSERT_EQ(probe.load(file.data(), file.size(), false), ZOL_OK);
    const unsigned int frames = static_cast<unsigned int>(probe.length());
    // A sound's position counts units of 2 frames (16-bit mono) or 4 (stereo): every frame
    // here is a whole number of them.
    const unsigned int unit = probe.channels() == 2 ? 4 : 2;
    const unsigned int third = frames / 3 / unit * unit, half = frames / 2 / unit * unit;
    struct Case {
        bool loop;
        unsigned int asked;   // position(p)
        unsigned int landing; // the sound's frame it plays from
        bool ends;
    } cases[] = {{false, half, half, false},
                 {false, 0, 0, false},
                 {false, (frames - 100) / unit * unit, (frames - 100) / unit * unit, false},
                 {false, frames + 5000, frames, true},
                 {true, third + 8, third + 8, false},
                 {true, half, third, false},
                 {true, frames - 1, third, false},
                 {true, 12, 12, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.asked) + (c.loop ? " looping" : ""));
        zolSound sound;
        ASSERT_EQ(sound.load(file.data(), static_cast<unsigned int>(file.size()), 0), ZOL_OK);
        zolStream stream;
        ASSERT_EQ(stream.load(file.data(), file.size(), false), ZOL_OK);
        if (c.loop) {
            sound.loop(true);
            sound.loopRegion(third, half);
            stream.loop(true);
            stream.loopRegion(third, half);
        }
        Output a(44100), b(44100);
        const int soundChannel = a.speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL);
        const int streamChannel = b.speaker.playStream(&stream, ZOL_PLAY_ANY_CHANNEL);
        ASSERT_GE(soundChannel, 0);
        ASSERT_GE(streamChannel, 0);
        feeder(b.speaker).held.store(true);
        b.speaker.feedStreams();
        a.render(blockFrames);
        b.render(blockFrames);
        a.speaker.channel(soundChannel)->position(c.landing / unit);
        b.speaker.channel(streamChannel)->position(c.asked);
        EXPECT_EQ(b.speaker.channel(streamChannel)->position(), c.landing);
        // The seek decoded its first feed itself: the first block needs no feeder.
        std::vector<int16_t> first = b.render(blockFrames);
        const int tolerance = GetParam().seekTolerance;
        if (!c.ends) {
            ASSERT_LE(largestDifference(a.render(blockFrames), first), tolerance);
        }
        for (unsigned int done = blockFrames; !c.ends && done < 2 * frames; done += blockFrames) {
            b.speaker.feedStreams();
            ASSERT_LE(largestDifference(a.render(blockFrames), b.render(blockFrames)), tolerance) << "block at " << done;
        }
        EXPECT_EQ(stream.underruns(), 0u);
        zolEvent event;
        ASSERT_EQ(b.speaker.nextEvent(event), c.ends || (!c.loop && c.asked < frames));
        if (c.ends || !c.loop) {
            EXPECT_EQ(event.reason, ZOL_EVENT_REACHED_END);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, StreamAgainstSound, ::testing::ValuesIn(codecs));

namespace {
// frames of 16-bit stereo at 22050 Hz, a sweep on the left and noise on the right, so that every
// kernel's taps and weights show in the frames it makes.
std::vector<int16_t> brightFrames(unsigned int frames) {
    std::vector<int16_t> samples(2 * frames);
    uint32_t noise = 12345;
    for (unsigned int i = 0; i < frames; ++i) {
        samples[2 * i] = static_cast<int16_t>(14000 * sin(2 * M_PI * (200.0 + 0.4 * i) * i / 22050));
        noise = noise * 1664525u + 1013904223u;
        samples[2 * i + 1] = static_cast<int16_t>(static_cast<int32_t>(noise >> 16) - 32768);
    }
    return samples;
}

zolWave::Bytes stereoWave(const std::vector<int16_t>& samples) {
    zolWave::Bytes data;
    for (int16_t v : samples) zolWave::put16(data, static_cast<uint16_t>(v));
    return zolWave::image({zolWave::chunk("fmt ", zolWave::pcmFormat(2, 22050, 16)), zolWave::chunk("data", data)});
}
} // namespace

// Every quality mode reads a stream as it reads a sound, frame for frame: at steps below, at and
// above one frame; round a loop, where the stream's frames are those of a sound holding the loop
// unrolled (its kernels read on across the wrap, and back from the loop's start into its end);
// after a seek, where the kernels read the frames before the one it lands on.
TEST(Streams, QualityModesReadTheStreamAsASound) {
    const unsigned int frames = 9000, loopFrom = 2000, loopTo = 5000, seekTo = 4000;
    const std::vector<int16_t> samples = brightFrames(frames);
    std::vector<int16_t> unrolled(samples.begin(), samples.begin() + 2 * loopTo);
    for (int times = 0; times < 6; ++times)
        unrolled.insert(unrolled.end(), samples.begin() + 2 * loopFrom, samples.begin() + 2 * loopTo);
    zolWave::Bytes file = stereoWave(samples), unrolledFile = stereoWave(unrolled);
    const unsigned int modes[] = {ZOL_QUALITY_EXACT_PITCH, ZOL_QUALITY_INTERPOLATE, ZOL_QUALITY_BEST, ZOL_QUALITY_SINC};
    const unsigned int outputRates[] = {44100, 22050, 16000, 48000, 8000};
    enum Play { straight, looping, seeking };
    for (const unsigned int mode : modes) {
        for (const unsigned int rate : outputRates) {
            for (const Play play : {straight, looping, seeking}) {
                SCOPED_TRACE("mode " + std::to_string(mode) + " at " + std::to_string(rate) + " play " +
                             std::to_string(play));
                zolSound sound;
                zolWave::Bytes& image = play == looping ? unrolledFile : file;
                ASSERT_EQ(sound.load(image.data(), static_cast<unsigned int>(image.size()), 0), ZOL_OK);
                zolStream stream;
                ASSERT_EQ(stream.load(file.data(), file.size(), false), ZOL_OK);
                if (play == looping) {
                    stream.loop(true);
                    stream.loopRegion(loopFrom, loopTo);
                }
                Output a(rate), b(rate);
                a.speaker.quality(mode);
                b.speaker.quality(mode);
                const int soundChannel = a.speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL);
                const int streamChannel = b.speaker.playStream(&stream, ZOL_PLAY_ANY_CHANNEL);
                ASSERT_GE(soundChannel, 0);
                ASSERT_GE(streamChannel, 0);
                feeder(b.speaker).held.store(true);
                uint64_t sourceFrames = frames;
                if (play == looping) sourceFrames = unrolled.size() / 2 - (loopTo - loopFrom); // its last loop no longer wraps
                if (play == seeking) {
                    ASSERT_EQ(a.render(blockFrames), b.render(blockFrames));
                    a.speaker.channel(soundChannel)->position(seekTo / 4); // a stereo sound's position counts 4 frames
                    b.speaker.channel(streamChannel)->position(seekTo);
                    sourceFrames = frames - seekTo;
                }
                const uint64_t outputFrames = sourceFrames * rate / 22050 + (play == looping ? 0 : 2 * blockFrames);
                for (uint64_t done = 0; done + blockFrames <= outputFrames; done += blockFrames) {
                    b.speaker.feedStreams();
                    ASSERT_EQ(a.render(blockFrames), b.render(blockFrames)) << "block at " << done;
                }
                EXPECT_EQ(stream.underruns(), 0u);
                zolEvent event;
                EXPECT_EQ(b.speaker.nextEvent(event), play != looping);
            }
        }
    }
}

// A starved ring plays silence for what is missing, counts it, and goes on where it stopped; in
// the quality modes from the last frame whose kernel finds every frame it reads (linear reads one
// ahead, the band-limited kernel at a step of one half its 32 taps).
TEST(Streams, StarvedRingCountsItsUnderrunsAndResumes) {
    if (!codecTest::flacBuilt) GTEST_SKIP() << "FLAC not built";
    std::vector<unsigned char> file = readFixture("flac_stereo.flac");
    const struct {
        unsigned int quality;
        unsigned int heldBack;
    } cases[] = {{0, 0}, {ZOL_QUALITY_BEST, 1}, {ZOL_QUALITY_SINC, zolSincBaseTaps / 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE("quality " + std::to_string(c.quality));
        zolStream first, stream;
        ASSERT_EQ(first.load(file.data(), file.size(), true), ZOL_OK);
        ASSERT_EQ(stream.load(file.data(), file.size(), true), ZOL_OK);
        ASSERT_GT(stream.length(), 3u * zolStreamFeedFrames);
        Output out(stream.rate());
        out.speaker.quality(c.quality);
        ASSERT_GE(out.speaker.playStream(&first, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_PAUSED), 0);
        feeder(out.speaker).held.store(true);
        feeder(out.speaker).lock.enter(); // a pass that began before the hold is over
        feeder(out.speaker).lock.leave();
        const int channel = out.speaker.playStream(&stream, ZOL_PLAY_ANY_CHANNEL);
        ASSERT_GE(channel, 0);
        // playStream decoded one feed itself; the rest of two feeds is silence.
        const unsigned int played = zolStreamFeedFrames - c.heldBack;
        std::vector<int16_t> starved = out.render(2 * zolStreamFeedFrames);
        EXPECT_EQ(stream.underruns(), 2 * zolStreamFeedFrames - played);
        EXPECT_NE(starved[2 * played - 2], 0);
        for (size_t i = 2 * played; i < starved.size(); ++i) ASSERT_EQ(starved[i], 0);
        EXPECT_EQ(out.speaker.channel(channel)->position(), played);
        out.speaker.feedStreams();
        out.render(blockFrames);
        EXPECT_EQ(stream.underruns(), 2 * zolStreamFeedFrames - played);
        EXPECT_EQ(out.speaker.channel(channel)->position(), played + blockFrames);
    }
}

// Pause holds the position, stop ends the playback with its id, the music group's stop too.
TEST(Streams, PauseStopAndGroupCommands) {
    if (!codecTest::vorbisBuilt) GTEST_SKIP() << "Vorbis not built";
    std::vector<unsigned char> file = readFixture("vorbis_stereo.ogg");
    zolStream stream;
    ASSERT_EQ(stream.load(file.data(), file.size(), false), ZOL_OK);
    EXPECT_STREQ(stream.codec(), "Ogg Vorbis");
    Output out(stream.rate());
    const int channel = out.speaker.playStream(&stream, ZOL_PLAY_ANY_CHANNEL);
    ASSERT_GE(channel, 0);
    zolChannel& c = *out.speaker.channel(channel);
    out.render(blockFrames);
    EXPECT_EQ(c.position(), blockFrames);
    c.pause();
    out.render(blockFrames);
    EXPECT_EQ(c.position(), blockFrames);
    out.speaker.unpauseMusics();
    out.render(blockFrames);
    EXPECT_EQ(c.position(), 2 * blockFrames);
    const unsigned int id = c.playbackId();
    c.stop();
    out.render(blockFrames);
    zolEvent event;
    ASSERT_TRUE(out.speaker.nextEvent(event));
    EXPECT_EQ(event.reason, ZOL_EVENT_STOPPED);
    EXPECT_EQ(event.playbackId, id);
    // A new playback of the stream starts again from its first frame.
    ASSERT_EQ(out.speaker.playStream(&stream, ZOL_PLAY_ANY_CHANNEL), channel);
    out.speaker.stopMusics();
    ASSERT_TRUE(out.speaker.nextEvent(event));
    EXPECT_EQ(event.reason, ZOL_EVENT_GROUP_STOPPED);
    EXPECT_EQ(c.position(), 0u);
    // A timed fade that stops it, then its event; the music group's volume applies.
    ASSERT_EQ(out.speaker.playStream(&stream, ZOL_PLAY_ANY_CHANNEL), channel);
    out.speaker.volumeMusics(32);
    EXPECT_EQ(c.volume(), 32u);
    c.stopAfter(10);
    out.render(blockFrames);
    EXPECT_FALSE(c.playing());
    ASSERT_TRUE(out.speaker.nextEvent(event));
    EXPECT_EQ(event.reason, ZOL_EVENT_FADED);
    EXPECT_EQ(event.playbackId, c.playbackId());
    // Unloading a playing stream stops its channel first.
    ASSERT_EQ(out.speaker.playStream(&stream, ZOL_PLAY_ANY_CHANNEL), channel);
    stream.unload();
    EXPECT_FALSE(c.playing());
    EXPECT_EQ(out.speaker.playStream(&stream, ZOL_PLAY_ANY_CHANNEL), ZOL_ERROR_REFUSED);
    EXPECT_STREQ(out.speaker.refusal(), "stream not loaded");
}

// A FLAC file behind an ID3v2 tag longer than the bytes that tell a codec (cover art) streams
// from its file as FLAC, as it loads from memory.
TEST(Streams, FlacBehindALongId3TagIsFlac) {
    if (!codecTest::flacBuilt) GTEST_SKIP() << "FLAC not built";
    const std::vector<unsigned char> flac = readFixture("flac_stereo.flac");
    for (const unsigned int body : {100u, 40000u}) {
        SCOPED_TRACE(body);
        zolWave::Bytes tagged = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0};
        for (unsigned int i = 0; i < 4; ++i) tagged[6 + i] = static_cast<unsigned char>((body >> (21 - 7 * i)) & 0x7F);
        tagged.resize(tagged.size() + body, 0);
        tagged.insert(tagged.end(), flac.begin(), flac.end());
        soundTest::TempFile file("id3_flac_" + std::to_string(body), tagged);
        zolStream fromFile, fromMemory;
        ASSERT_EQ(fromFile.load(file.c_str()), ZOL_OK);
        ASSERT_EQ(fromMemory.load(tagged.data(), tagged.size(), false), ZOL_OK);
        EXPECT_STREQ(fromFile.codec(), "FLAC");
        EXPECT_STREQ(fromMemory.codec(), "FLAC");
        EXPECT_EQ(fromFile.length(), fromMemory.length());
    }
}

// A WAVE stream plays every encoding a sound loads, frame for frame as the sound (from memory
// as the memory loader reads it, from its file as the file loader does), its own loop region
// and a sampler chunk's loop too, in the default mode and with linear interpolation (an 8-bit
// sound's frames read as the stream's widened ones).
TEST(Streams, WaveStreamsRenderTheSoundsFrames) {
    const char* const files[] = {"pcm8_mono.wav", "pcm8_stereo.wav", "pcm16_mono.wav", "pcm16_stereo.wav",
                                 "adpcm_ffmpeg_mono.wav", "adpcm_sox_stereo.wav", "ima_ffmpeg_mono_b256.wav",
                                 "ima_ffmpeg_stereo.wav", "ima_sox_mono.wav", "alaw_ffmpeg_stereo.wav",
                                 "mulaw_ffmpeg_mono.wav", "float32_ffmpeg_mono_clipping.wav", "float64_ffmpeg_stereo.wav",
                                 "pcm24_sox_mono.wav", "pcm32_ffmpeg_stereo.wav", "junk_first_ffmpeg.wav",
                                 "list_pad.wav", "streamed_ffmpeg.wav"};
    for (const char* name : files) {
        const std::string path = std::string(ZOL_SOUND_FIXTURES) + "/../sound/" + name;
        std::vector<unsigned char> file = readFixture(std::string("../sound/") + name);
        ASSERT_FALSE(file.empty()) << name;
        const struct {
            bool fromFile;
            unsigned int quality;
        } plays[] = {{false, 0}, {true, 0}, {false, ZOL_QUALITY_BEST}};
        for (const auto& play : plays) {
            const bool fromFile = play.fromFile;
            SCOPED_TRACE(std::string(name) + (fromFile ? " from its file" : "") + " quality " +
                         std::to_string(play.quality));
            zolSound sound;
            zolStream stream;
            if (fromFile) {
                ASSERT_EQ(sound.load(path.c_str(), 0), ZOL_OK);
                ASSERT_EQ(stream.load(path.c_str()), ZOL_OK);
            } else {
                ASSERT_EQ(sound.load(file.data(), static_cast<unsigned int>(file.size()), 0), ZOL_OK);
                ASSERT_EQ(stream.load(file.data(), file.size(), false), ZOL_OK);
            }
            EXPECT_STREQ(stream.codec(), "WAVE");
            EXPECT_EQ(stream.rate(), static_cast<unsigned int>(sound.frequency()));
            ASSERT_EQ(stream.length(), sound.frames());
            const unsigned int frames = sound.frames();
            // The file's loop from memory, a region of the host's from the file.
            sound.loop(true);
            stream.loop(true);
            if (fromFile) {
                sound.loopRegion(frames / 3, frames / 2);
                stream.loopRegion(frames / 3, frames / 2);
            }
            Output a(44100), b(44100);
            a.speaker.quality(play.quality);
            b.speaker.quality(play.quality);
            ASSERT_GE(a.speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL), 0);
            ASSERT_GE(b.speaker.playStream(&stream, ZOL_PLAY_ANY_CHANNEL), 0);
            feeder(b.speaker).held.store(true);
            const uint64_t outputFrames = 2ull * frames * 44100 / stream.rate() + 2 * blockFrames;
            for (uint64_t done = 0; done < outputFrames; done += blockFrames) {
                b.speaker.feedStreams();
                ASSERT_EQ(a.render(blockFrames), b.render(blockFrames)) << "block at " << done;
            }
        }
    }
}

namespace {
// Seconds of a cosine at frequency Hz, 16-bit mono at 22050 Hz, as a WAVE image: it starts at
// its peak, so that a start at full volume is a step.
zolWave::Bytes sineWave(double frequency, unsigned int seconds) {
    zolWave::Bytes samples;
    for (unsigned int i = 0; i < seconds * 22050; ++i)
        zolWave::put16(samples, static_cast<uint16_t>(static_cast<int16_t>(12000 * cos(2 * M_PI * frequency * i / 22050))));
    return zolWave::image({zolWave::chunk("fmt ", zolWave::pcmFormat(1, 22050, 16)), zolWave::chunk("data", samples)});
}

// The largest step between neighbouring frames of the left channel in [from, to), and the
// smallest RMS of its 10 ms windows there.
struct Shape {
    int largestStep = 0;
    double quietestWindow = 1e9;
};
Shape shapeOf(const std::vector<int16_t>& out, size_t from, size_t to) {
    Shape shape;
    for (size_t i = from + 1; i < to; ++i) shape.largestStep = std::max(shape.largestStep, std::abs(out[2 * i] - out[2 * i - 2]));
    for (size_t w = from; w + 220 <= to; w += 220) {
        double sum = 0;
        for (size_t i = w; i < w + 220; ++i) sum += double(out[2 * i]) * out[2 * i];
        shape.quietestWindow = std::min(shape.quietestWindow, sqrt(sum / 220));
    }
    return shape;
}
} // namespace

// Two streams on two music channels: the second fades in over 2 s while the first fades out and
// stops. The sum never falls silent (no window quieter than half of either alone) and never
// jumps (no step between frames larger than the faster sine's own).
TEST(Streams, TwoSecondCrossfadeHasNoGapAndNoClick) {
    const zolWave::Bytes low = sineWave(440, 5), high = sineWave(660, 5);
    zolStream first, second;
    ASSERT_EQ(first.load(low.data(), low.size(), false), ZOL_OK);
    ASSERT_EQ(second.load(high.data(), high.size(), false), ZOL_OK);
    Output out(22050);
    const int a = out.speaker.playStream(&first, ZOL_PLAY_ANY_CHANNEL);
    ASSERT_GE(a, 0);
    feeder(out.speaker).held.store(true);
    std::vector<int16_t> rendered;
    const auto play = [&](unsigned int frames) {
        for (unsigned int done = 0; done < frames; done += blockFrames) {
            out.speaker.feedStreams();
            const std::vector<int16_t> block = out.render(blockFrames);
            rendered.insert(rendered.end(), block.begin(), block.end());
        }
    };
    play(22050);
    const size_t fadeStart = rendered.size() / 2;
    const int b = out.speaker.playStream(&second, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_PAUSED);
    ASSERT_GE(b, 0);
    ASSERT_NE(a, b);
    zolChannel& fadingIn = *out.speaker.channel(b);
    zolChannel& fadingOut = *out.speaker.channel(a);
    fadingIn.volume(0);
    fadingIn.fadeTo(64, 2000);
    fadingIn.resume();
    fadingOut.stopAfter(2000);
    play(3 * 22050);
    const size_t fadeEnd = fadeStart + 2 * 22050;
    const Shape alone = shapeOf(rendered, 0, fadeStart), after = shapeOf(rendered, fadeEnd + 220, rendered.size() / 2);
    const Shape during = shapeOf(rendered, fadeStart - 1, fadeEnd + 220);
    EXPECT_GT(alone.quietestWindow, 1000);
    EXPECT_GE(during.quietestWindow, 0.5 * std::min(alone.quietestWindow, after.quietestWindow));
    EXPECT_LE(during.largestStep, std::max(alone.largestStep, after.largestStep) + 16);
    EXPECT_FALSE(fadingOut.playing());
    EXPECT_EQ(fadingIn.volume(), 64u);
    zolEvent event;
    ASSERT_TRUE(out.speaker.nextEvent(event));
    EXPECT_EQ(event.reason, ZOL_EVENT_FADED);
    EXPECT_EQ(event.channel, a);
    EXPECT_EQ(first.underruns() + second.underruns(), 0u);
}

// A sampler chunk's first forward loop is the stream's loop, as it is the sound's.
TEST(Streams, WaveStreamsLoopAtTheSamplerChunksLoop) {
    using namespace zolWave;
    Bytes smpl;
    for (int field = 0; field < 7; ++field) put32(smpl, field == 3 ? 60 : 0);
    for (const uint32_t v : {1u, 0u, 0u, 0u, 700u, 2999u, 0u, 0u}) put32(smpl, v); // one loop, frames 700..2999
    const Bytes wave = image({chunk("fmt ", pcmFormat(1, 22050, 16)), chunk("data", pattern(2 * 4000)), chunk("smpl", smpl)});
    zolStream stream;
    ASSERT_EQ(stream.load(wave.data(), wave.size(), false), ZOL_OK);
    EXPECT_EQ(stream.length(), 4000u);
    EXPECT_EQ(stream.loopStart(), 700u);
    EXPECT_EQ(stream.loopEnd(), 3000u);
}

TEST(Streams, RefusesWhatItCannotStream) {
    zolStream stream;
    struct Refused {
        const char* file;
        const char* why;
    } refused[] = {{"../sound/rifx_sox.wav", "RIFX (big-endian)"}, {"../sound/quad_sox.wav", nullptr}, {"../sound/rf64_ffmpeg.wav", nullptr}};
    for (const Refused& r : refused) {
        std::vector<unsigned char> wave = readFixture(r.file);
        ASSERT_FALSE(wave.empty()) << r.file;
        zolSound sound;
        EXPECT_EQ(sound.load(wave.data(), static_cast<unsigned int>(wave.size()), 0), ZOL_ERROR_UNSUPPORTED);
        EXPECT_EQ(stream.load(wave.data(), wave.size(), true), ZOL_ERROR_UNSUPPORTED) << r.file;
        EXPECT_STREQ(stream.refusal(), r.why ? r.why : sound.refusal());
    }
    const char text[] = "neither a compressed file nor a WAVE file";
    EXPECT_EQ(stream.load(text, sizeof text, true), ZOL_ERROR_MALFORMED);
    EXPECT_EQ(stream.load(nullptr, 10, false), ZOL_ERROR_NO_MEMORY);
    EXPECT_EQ(stream.load((std::string(ZOL_SOUND_FIXTURES) + "/missing.ogg").c_str()), ZOL_ERROR_NOT_FOUND);
#ifndef _WIN32 // the fixtures' folder is a Linux path
    EXPECT_EQ(stream.load(ZOL_SOUND_FIXTURES), ZOL_ERROR_MALFORMED);
#endif
    EXPECT_EQ(stream.load(static_cast<const char*>(nullptr)), ZOL_ERROR_NOT_FOUND);
    EXPECT_FALSE(stream.loaded());
    const Codec* missing = nullptr;
    for (const Codec& c : codecs)
        if (!c.built) missing = &c;
    if (!missing) return;
    std::vector<unsigned char> file = readFixture(missing->file);
    EXPECT_EQ(stream.load(file.data(), file.size(), false), ZOL_ERROR_UNSUPPORTED);
    EXPECT_NE(std::string(stream.refusal()).find("built without"), std::string::npos);
}

// Host threads start, steer and stop streams while the refill thread mixes and the feeder
// decodes: every command gives a channel or a refusal, and ThreadSanitizer stays quiet.
TEST(Streams, HostThreadsRaceTheMixerAndTheFeeder) {
    if (!codecTest::vorbisBuilt || !codecTest::flacBuilt) GTEST_SKIP() << "Vorbis or FLAC not built";
    const std::vector<unsigned char> files[2] = {readFixture("vorbis_stereo.ogg"), readFixture("flac_mono.flac")};
    zolWinMM device(zolTestDevice());
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(&device, 22050, 16, true, 2, 1), ZOL_OK);
    std::atomic<bool> failed{false};
    std::vector<std::thread> hosts;
    for (unsigned int h = 0; h < 2; ++h) {
        hosts.emplace_back([&, h] {
            zolStream stream;
            if (stream.load(files[h].data(), files[h].size(), h == 1) != ZOL_OK) failed = true;
            stream.loop(h == 0);
            for (unsigned int round = 0; round < 40; ++round) {
                const int channel = speaker.playStream(&stream, ZOL_PLAY_ANY_CHANNEL);
                if (channel == ZOL_ERROR_REFUSED) continue;
                if (channel < 0) failed = true;
                if (channel < 0) continue;
                zolChannel& c = *speaker.channel(channel);
                c.volume(round % 65);
                c.pan(round * 37 % 256);
                c.speed(64 + round * 5);
                stream.loopRegion(round * 100, round * 100 + 3000);
                if (round % 3 == 0) c.pause();
                (void)c.position();
                if (round % 2 == 1) c.position(round * 211);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                c.resume();
                if (round % 4 == 0) c.stopAfter(3);
                if (round % 5 == 0) speaker.stopMusics();
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            (void)stream.underruns();
        });
    }
    for (std::thread& host : hosts) host.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(speaker.close(), ZOL_OK);
}
