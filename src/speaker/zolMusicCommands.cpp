#include "zolSpeaker.hpp"

#include <string.h>

#include <memory>
#include <new>

#include "asset/zolModHeader.hpp"
#include "asset/zolTrackerModule.hpp"
#include "asset/zolWideSamples.hpp"
#include "channel/zolModReplay.hpp"
#include "channel/zolModSong.hpp"
#include "zolMusic.hpp"
#include "zolMusicChannel.hpp"
#include "speaker/zolPoolOperations.hpp"
#include "speaker/zolSpeakerState.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
constexpr unsigned int maxPlayableTracks = 32;

// Words to bytes in 20.12 fixed point.
unsigned int wordsToFixedBytes(unsigned int words) { return words << 13; }
} // namespace

int zolSpeaker::playMusic(zolMusic* music, unsigned int flags) {
    if (!opened) return zolRefuseClosed(state);
    if (!music || !music->moduleData) return state->refuse("module not loaded");
    const unsigned char* image = music->moduleData;
    // An XM or S3M plays from its loaded module, always with the replay.
    const zolTrackerModule* tracker = music->trackerModule;
    const unsigned int tracks = tracker ? tracker->tracks : zolModHeader::tracks(image);
    if (tracks == 0 || tracks > maxPlayableTracks) return state->refuse("module has 0 or more than 32 tracks");
    const zolModSong song = tracker ? zolModSong() : zolModSong::of(image, music->moduleSize);
    // A song that inverts loops (EFx) writes into its samples: it plays a copy of its own,
    // made here before the lock; the channel's earlier copy is freed after it. Without
    // memory for it the song plays with its loops left as they are.
    std::unique_ptr<unsigned char[]> imageCopy;
    if (!tracker && (flags & ZOL_PLAY_REPLAY) && song.invertsLoops()) {
        imageCopy.reset(new (std::nothrow) unsigned char[song.size]);
        if (imageCopy) memcpy(imageCopy.get(), image, song.size);
    }
    // The quality modes play a MOD from 16-bit frames of its bytes (an S3M's module holds its
    // own); without memory for them the song plays as the default mode plays it.
    std::unique_ptr<unsigned char[]> wideCopy;
    if (!tracker && (flags & ZOL_PLAY_REPLAY)) {
        wideCopy.reset(new (std::nothrow) unsigned char[2 * song.size]);
        if (wideCopy) zolWidenSamples(imageCopy ? imageCopy.get() : image, song.size, wideCopy.get());
    }

    driver->enterCriticalSection();
    const int chosen = state->chooseMusicChannel(flags);
    if (chosen < 0) {
        driver->leaveCriticalSection();
        return ZOL_ERROR_REFUSED;
    }

    const unsigned int index = static_cast<unsigned int>(chosen);
    zolMusicChannel& channel = musicChannels[index];
    state->musicEnded(index, channel.stopReason); // stopped by a host thread, not yet seen by the mixer
    channel.music = music;
    channel.stream.store(nullptr, relaxed);
    channel.moduleData.store(image, relaxed);
    channel.moduleSize = music->moduleSize;
    channel.patternData = tracker ? nullptr : image + zolModHeader::headerBytes;
    channel.trackCount.store(tracks, relaxed);

    // A sample that the header places at or past the end of the image gets no pointer.
    zolModSong::Sample samples[zolMusicChannel::sampleSlots];
    if (!tracker) song.loadSamples(samples);
    for (unsigned int k = 0; k < zolMusicChannel::sampleSlots; ++k) {
        const zolModHeader::Sample& sample = samples[k].record;
        if (tracker || sample.lengthWords == 0) {
            channel.sampleStart[k] = nullptr;
            channel.sampleFinetune[k] = 0;
            continue;
        }
        channel.sampleLength[k] = wordsToFixedBytes(sample.lengthWords);
        channel.sampleLoopStart[k] = wordsToFixedBytes(sample.loopStartWords);
        channel.sampleLoopLength[k] = sample.loopLengthWords > 1 ? wordsToFixedBytes(sample.loopLengthWords) : 0;
        channel.sampleVolume[k] = sample.volume;
        channel.sampleStart[k] = samples[k].offset < song.size ? image + samples[k].offset : nullptr;
        channel.sampleFinetune[k] = sample.finetune;
    }

    channel.currentOrder.store(0, relaxed);
    channel.rowOffset.store(0, relaxed);
    if (tracker) {
        // Positions reach the orders the channel's table holds, the first 128.
        memset(channel.orderTable, 0, sizeof channel.orderTable);
        for (size_t i = 0; i < tracker->orders.size() && i < sizeof channel.orderTable; ++i)
            channel.orderTable[i] = static_cast<unsigned char>(tracker->orders[i]);
        channel.currentPattern.store(channel.orderTable[0], relaxed);
        channel.songLength.store(static_cast<unsigned int>(tracker->orders.size()), relaxed);
        channel.restartOrder = tracker->restartOrder;
    } else {
        channel.currentPattern.store(zolModHeader::order(image, 0), relaxed);
        channel.songLength.store(zolModHeader::songLength(image), relaxed);
        memcpy(channel.orderTable, image + zolModHeader::orderTableOffset, zolModHeader::orderTableEntries);
        // The restart order must name an entry of the order table that the song uses.
        channel.restartOrder = song.restartOrder;
    }
    channel.replaying = tracker || (flags & ZOL_PLAY_REPLAY) != 0;
    if (channel.replaying) {
        imageCopy = channel.replay->swapImageCopy(std::move(imageCopy));
        wideCopy = channel.replay->swapWideCopy(std::move(wideCopy));
        if (tracker)
            channel.replay->start(*tracker, outputRate, state->replayStepTable, (flags & ZOL_PLAY_ONCE) != 0);
        else
            channel.replay->start(song, outputRate, state->replayStepTable, (flags & ZOL_PLAY_ONCE) != 0);
    }
    channel.pan(music->panPosition);
    channel.looping.store(music->looping, relaxed);
    channel.beginPlayback(state->nextPlaybackId(), music->baseRate, music->playFrequency, music->playSpeed,
                          music->volumeLevel, volumeMusicsLevel.load(relaxed), (flags & ZOL_PLAY_PAUSED) != 0);
    state->noteMusicStarted(index);
    driver->leaveCriticalSection();
    return static_cast<int>(index);
}

int zolSpeakerState::chooseMusicChannel(unsigned int flags) {
    const zolSpeaker& s = speaker;
    // Modules and streams set no limit, so the data of busy channels is never asked about.
    const int chosen = zolChooseChannel(
        s.musicChannelCount, flags, zolNoPlaybackLimit, [&s](unsigned int i) { return s.musicChannels[i].isFree(); },
        [](unsigned int) { return false; });
    if (chosen < 0) refuse(musicPoolRefusal(flags));
    return chosen;
}

void zolSpeaker::stopMusics() {
    if (opened)
        zolStopPool(driver, musicChannels, musicChannelCount,
                    [this](unsigned int i, bool foundStopped) {
                        zolMusicChannel& channel = musicChannels[i];
                        state->musicEnded(i, foundStopped ? channel.stopReason : ZOL_EVENT_GROUP_STOPPED);
                        channel.markStopped();
                    });
}

void zolSpeaker::pauseMusics() {
    if (opened) zolApplyToPool(driver, musicChannels, musicChannelCount, &zolChannel::pause);
}

void zolSpeaker::unpauseMusics() {
    if (opened) zolApplyToPool(driver, musicChannels, musicChannelCount, &zolChannel::resume);
}

unsigned int zolSpeaker::playingChannelMusics() const {
    return zolCountPlaying(musicChannels, musicChannelCount);
}

unsigned int zolSpeaker::playingMusicInstance(const zolMusic* music) const {
    if (!music || !music->moduleData) return 0;
    return zolCountPlaying(musicChannels, musicChannelCount, [music](const zolMusicChannel& channel) {
        return channel.moduleData.load(relaxed) == music->moduleData;
    });
}
