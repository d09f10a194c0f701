// The ALSA sink's writing of a block over a scripted PCM: underruns and suspends are
// recovered without losing or repeating a frame; a device that is gone, or takes no frame
// for a whole wait, ends the block. And
// the buffer the sink asks ALSA for.
#include <gtest/gtest.h>

#include <errno.h>

#include <vector>

#include "platform/alsa/zolAlsaSink.hpp"
#include "platform/alsa/zolAlsaWrite.hpp"

namespace {

// Each write takes the next scripted result: a positive value is the most frames taken,
// a negative one the error returned. Past the script every write takes everything, and
// every wait finds room.
class ScriptedPcm : public zolPcmPort {
public:
    ScriptedPcm(std::vector<long> writes, std::vector<int> recovers, std::vector<bool> waits)
        : writes(std::move(writes)), recovers(std::move(recovers)), waits(std::move(waits)) {}

    long write(const unsigned char* frames, unsigned long count) override {
        long result = static_cast<long>(count);
        if (nextWrite < writes.size()) result = writes[nextWrite++];
        if (result > static_cast<long>(count)) result = static_cast<long>(count);
        if (result > 0) taken.insert(taken.end(), frames, frames + result * frameBytes);
        return result;
    }
    int recover(int error) override {
        recovered.push_back(error);
        return nextRecover < recovers.size() ? recovers[nextRecover++] : 0;
    }
    bool wait() override {
        ++waited;
        return nextWait < waits.size() ? waits[nextWait++] : true;
    }

    static const unsigned int frameBytes = 4;
    std::vector<long> writes;
    std::vector<int> recovers;
    std::vector<bool> waits;
    size_t nextWrite = 0, nextRecover = 0, nextWait = 0;
    unsigned int waited = 0;
    std::vector<unsigned char> taken;
    std::vector<int> recovered;
};

TEST(AlsaRecovery, FaultsWhileWritingABlock) {
    const std::vector<long> keepsFailing(20, -EPIPE);
    struct Case {
        const char* name;
        std::vector<long> writes;
        std::vector<int> recovers;
        std::vector<bool> waits;
        zolSinkResult result;
        std::vector<int> recovered;
        unsigned int waited;
    } cases[] = {
        {"whole block at once", {}, {}, {}, zolSinkResult::played, {}, 0},
        {"in pieces", {100, 1, 200}, {}, {}, zolSinkResult::played, {}, 0},
        {"underrun inside the block", {100, -EPIPE, 50}, {}, {}, zolSinkResult::underrun, {-EPIPE}, 0},
        {"underrun before the block", {-EPIPE}, {}, {}, zolSinkResult::underrun, {-EPIPE}, 0},
        {"device suspended", {-ESTRPIPE, -ESTRPIPE}, {}, {}, zolSinkResult::underrun, {-ESTRPIPE, -ESTRPIPE}, 0},
        {"interrupted", {-EINTR, 0, 10}, {}, {}, zolSinkResult::played, {}, 0},
        {"no room until a wait", {100, -EAGAIN, 50, -EAGAIN}, {}, {}, zolSinkResult::played, {}, 2},
        {"no room within the wait: hung", {100, -EAGAIN}, {}, {false}, zolSinkResult::failed, {}, 1},
        {"unplugged", {100, -ENODEV}, {-ENODEV}, {}, zolSinkResult::failed, {-ENODEV}, 0},
        {"a fault that keeps coming", keepsFailing, {}, {}, zolSinkResult::failed, std::vector<int>(8, -EPIPE), 0},
    };
    std::vector<unsigned char> block(441 * ScriptedPcm::frameBytes);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 7 + 3);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPcm pcm(c.writes, c.recovers, c.waits);
        EXPECT_EQ(zolAlsaWriteBlock(pcm, block.data(), static_cast<unsigned int>(block.size()), ScriptedPcm::frameBytes),
                  c.result);
        EXPECT_EQ(pcm.recovered, c.recovered);
        EXPECT_EQ(pcm.waited, c.waited);
        if (c.result == zolSinkResult::failed) {
            EXPECT_LT(pcm.taken.size(), block.size());
            EXPECT_TRUE(std::equal(pcm.taken.begin(), pcm.taken.end(), block.begin()));
        } else {
            EXPECT_EQ(pcm.taken, block) << "frames lost, repeated or out of order";
        }
    }
}

} // namespace

// The ALSA buffer is two periods of one block: ALSA's "null" PCM takes any size, so what
// comes back is exactly what the sink asked for.
TEST(AlsaBuffer, TwoPeriodsOfOneBlock) {
    struct Case {
        unsigned int rate, channels, bits, blockBytes;
        snd_pcm_uframes_t period;
    } cases[] = {
        {22050, 2, 16, 2648, 662}, // the default 30 ms block
        {44100, 2, 16, 888, 222},  // 5 ms
        {22050, 1, 8, 48, 48},     // 2 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.blockBytes << " bytes a block");
        snd_pcm_t* pcm = nullptr;
        if (snd_pcm_open(&pcm, "null", SND_PCM_STREAM_PLAYBACK, 0) < 0) GTEST_SKIP() << "no ALSA null PCM";
        zolPcmFormat format;
        format.channels = static_cast<unsigned short>(c.channels);
        format.samplesPerSec = c.rate;
        format.bitsPerSample = static_cast<unsigned short>(c.bits);
        format.blockAlign = static_cast<unsigned short>(c.channels * c.bits / 8);
        format.avgBytesPerSec = c.rate * format.blockAlign;
        snd_pcm_uframes_t period = 0, buffer = 0;
        EXPECT_TRUE(zolAlsaConfigure(pcm, format, c.blockBytes, &period, &buffer));
        EXPECT_EQ(period, c.period);
        EXPECT_EQ(buffer, 2 * c.period);
        snd_pcm_close(pcm);
    }
}
