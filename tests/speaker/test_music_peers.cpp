// zol's replay of real modules against openmpt123's and xmp's renders of them
// (fixtures/peers: the modules, the references and the commands that made them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "zol.hpp"
#include "zolSpectralEnvelope.hpp"

namespace {

// One pass of the song as zol plays it at 44100 Hz stereo, summed to mono, and the frames until
// the channel stopped. Blocks of 128 frames keep that count well within a tick (882 frames at
// 125 BPM, the tempo of every fixture).
struct ZolRender {
    std::vector<double> mono;
    unsigned long framesPlaying = 0;
};

ZolRender renderOnce(const std::string& path, unsigned long limitFrames) {
    ZolRender out;
    zolRenderDriver driver;
    zolSpeaker speaker;
    zolMusic music;
    EXPECT_EQ(ZOL_OK, speaker.open(&driver, zolSpectralEnvelope::rate, 16, true, 1, 0));
    EXPECT_EQ(ZOL_OK, music.load(path.c_str(), 0)) << path;
    const int number = speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_REPLAY | ZOL_PLAY_ONCE);
    EXPECT_GE(number, 0) << path;
    if (number < 0) return out;
    zolChannel* channel = speaker.channel(number);
    const unsigned int blockFrames = 128;
    short block[blockFrames * 2];
    while (channel->playing() && out.framesPlaying < limitFrames) {
        driver.render(reinterpret_cast<unsigned char*>(block), sizeof block);
        for (unsigned int i = 0; i < blockFrames; ++i) out.mono.push_back(double(block[2 * i]) + block[2 * i + 1]);
        out.framesPlaying += blockFrames;
    }
    speaker.close();
    return out;
}

std::vector<double> tone(double hz, double phase, size_t frames) {
    std::vector<double> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        // A tone that swells and fades twice a second, so that seconds are not steady.
        const double swell = 0.5 + 0.5 * std::sin(2 * zolSpectralEnvelope::pi * 2.0 * i / zolSpectralEnvelope::rate);
        out[i] = 8000 * swell * std::sin(2 * zolSpectralEnvelope::pi * hz * i / zolSpectralEnvelope::rate + phase);
    }
    return out;
}

} // namespace

// The measure must pass what only differs in phase and fail another note, a late start and silence.
// Its bands are a third of an octave wide: a lone tone must move a band's width to be seen, while
// the harmonics of real instruments show a semitone (on the fixtures here: worst seconds 0.53 to 0.86).
TEST(PeerEnvelope, SeesPitchTimingAndSilenceButNotPhase) {
    const size_t frames = 4 * zolSpectralEnvelope::rate;
    const zolSpectralEnvelope reference = zolSpectralEnvelope::of(tone(440, 0, frames));
    std::vector<double> late(frames, 0.0);
    const std::vector<double> source = tone(440, 0, frames);
    std::copy(source.begin(), source.end() - 11025, late.begin() + 11025);
    struct Case {
        const char* name;
        std::vector<double> render;
        bool alike;
    };
    const Case cases[] = {
        {"same tone, other phase", tone(440, 2.0, frames), true},
        {"a fourth up", tone(440 * 1.335, 0, frames), false},
        {"a quarter second late", late, false},
        {"silence", std::vector<double>(frames, 0.0), false},
    };
    for (const Case& c : cases) {
        const double worst = zolSpectralEnvelope::worstSecond(reference, zolSpectralEnvelope::of(c.render));
        EXPECT_EQ(c.alike, worst >= 0.95) << c.name << ": " << worst;
    }
}

TEST(PeerEnvelope, FileKeepsLengthAndBands) {
    zolSpectralEnvelope written = zolSpectralEnvelope::of(tone(1000, 0, 50000));
    const std::string path = ::testing::TempDir() + "zol_peer.env";
    ASSERT_TRUE(written.write(path));
    zolSpectralEnvelope read;
    ASSERT_TRUE(zolSpectralEnvelope::read(path, read));
    EXPECT_EQ(50000u, read.songFrames);
    EXPECT_EQ(written.halfDbs, read.halfDbs);
}

// The pan law of a music channel is not the Amiga's hard left and right, so the mono sums are
// compared: one pass as long as each player's to within a tick, and every second's band powers
// at least as close to each player's as the bound. The players agree with each other on every
// length to the frame and per second at 0.9655 or better on the real modules here, and at 0.9012
// (six tracks) and 0.9666 (S3M) on the songs derived from area5-game (fixtures/peers/README.md).
// Criticalmass's 32-track XM is too large to commit: it is read where Debian's criticalmass-data
// installs it, and only its references are fixtures; there the players agree at 0.6386 (second
// 86: xmp's departures), zol and openmpt123 at 0.9793 (0.9279 before XM tracks took FT2's
// square-root pan law), zol and xmp at 0.6191 in that same second.
struct PeerSong {
    const char* file; // in fixtures/peers, or an absolute path
    double openmptBound, xmpBound;
    // Seconds compared, 0 for all: a song whose last notes fade below a few LSBs (which zol's
    // gains round to silence before openmpt123 does) is compared up to that fade.
    size_t seconds = 0;
};

// The envelope's first seconds (every one when seconds is 0).
zolSpectralEnvelope firstSeconds(zolSpectralEnvelope e, size_t seconds) {
    const size_t rows = seconds * (zolSpectralEnvelope::rate / zolSpectralEnvelope::hop);
    if (seconds && e.rows() > rows) e.halfDbs.resize(rows * zolSpectralEnvelope::bands);
    return e;
}

TEST(MusicPeers, OnePassMatchesOpenmpt123AndXmp) {
    const unsigned long tickFrames = 882;
    const PeerSong songs[] = {
        {"hiscreen.mod", 0.95, 0.95},
        {"hiscore.mod", 0.95, 0.95},
        {"area5-game.mod", 0.95, 0.95},
        // Tracks 4 and 5 play notes past ProTracker's periods: silenced, the worst second was 0.81.
        {"area5-game-6chn.mod", 0.94, 0.91},
        {"area5-game-8ch.s3m", 0.99, 0.96},
        // Startrekker's paired patterns; tracks 4-7 an octave down (the players agree at 0.8977).
        {"area5-game-flt8.mod", 0.94, 0.89},
        {"area1-game2.mod", 0.95, 0.95}, // an XM under a MOD's name
        // Its last two of 328 seconds fade out: openmpt123's last one holds a tone 17 dB above
        // one LSB where zol's is silent (worst second 0.16 with them; the same DC in both).
        {"/usr/share/games/criticalmass/lg-criti.xm", 0.97, 0.61, 326},
    };
    for (const PeerSong& song : songs) {
        const std::string name = std::string(song.file).substr(std::string(song.file).rfind('/') + 1);
        const std::string file = song.file[0] == '/' ? song.file : std::string(ZOL_PEER_FIXTURES) + "/" + song.file;
        const std::string base = std::string(ZOL_PEER_FIXTURES) + "/" + name.substr(0, name.rfind('.'));
        zolSpectralEnvelope references[2];
        ASSERT_TRUE(zolSpectralEnvelope::read(base + ".openmpt123.env", references[0])) << song.file;
        ASSERT_TRUE(zolSpectralEnvelope::read(base + ".xmp.env", references[1])) << song.file;
        const ZolRender zol = renderOnce(file, references[0].songFrames + 10 * zolSpectralEnvelope::rate);
        const zolSpectralEnvelope envelope = firstSeconds(zolSpectralEnvelope::of(zol.mono), song.seconds);
        const double bounds[2] = {song.openmptBound, song.xmpBound};
        for (int peer = 0; peer < 2; ++peer) {
            const long difference = long(zol.framesPlaying) - long(references[peer].songFrames);
            EXPECT_LE(std::labs(difference), long(tickFrames)) << song.file << ": zol " << zol.framesPlaying << " frames";
            size_t at = 0;
            const double worst = zolSpectralEnvelope::worstSecond(envelope, references[peer], &at);
            EXPECT_GE(worst, bounds[peer]) << song.file << (peer ? " against xmp" : " against openmpt123") << ": second "
                                           << at;
        }
    }
}
