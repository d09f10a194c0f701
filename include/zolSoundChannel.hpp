// The voice that plays one sound effect.
#ifndef ZOL_SOUND_CHANNEL_HPP
#define ZOL_SOUND_CHANNEL_HPP

#include "zolChannel.hpp"
#include "zolFilter.h"
#include "zolFilterState.hpp"

class zolSound;

class ZOL_API zolSoundChannel : public zolChannel {
    friend class zolSpeaker;
    friend struct zolSpeakerState;
    friend struct zolMixer;
    friend struct zolTestAccess;

public:
    zolSoundChannel(const zolSoundChannel& other);
    zolSoundChannel& operator=(const zolSoundChannel& other);

    void volume(unsigned int v) override;
    using zolChannel::volume;
    void fadein(unsigned int ms) override;
    void fadeout(unsigned int ms) override;
    // Position and length count units of 2^(s - 8) frames: s is 8 for 8-bit data,
    // 9 for 16-bit data, plus 1 for stereo data.
    void position(unsigned int p) override;
    unsigned int position() override;
    unsigned int length() override;

    // ---- Filter (zolFilter.h) ----
    // Filters this playback through settings (ZOL_FILTER_NONE ends the filter): ZOL_OK, or
    // ZOL_ERROR_INVALID, changing nothing, for an unknown type or a value NaN, infinite or out
    // of its range. Any thread, without the lock. Set before the playback's first mixed frame
    // (start it with ZOL_PLAY_PAUSED) it applies from that frame; later changes and the end
    // glide over ZOL_FILTER_GLIDE_FRAMES. Every start begins unfiltered.
    int filter(const zolFilter& settings);

protected:
    ~zolSoundChannel() override;

    // Stores the volume (0..64) and the gain it gives within a group at the given volume.
    void applyVolume(unsigned int level, unsigned int group) override;
    // Shift from 24.8 frames to position units.
    unsigned int positionShift() const;

    // Written by the play commands under the lock; atomic so that queries and getters on
    // other host threads read them well-defined without it.
    std::atomic<const unsigned char*> sampleData; // borrowed from the sound
    unsigned int step;               // 24.8 source frames per output frame; the mixer's own
    std::atomic<unsigned int> cursor; // 24.8 read position
    std::atomic<unsigned int> end;   // 24.8 frame count
    // The 24.8 frames a looping playback repeats; loopEnd 0 means the whole data.
    std::atomic<unsigned int> loopStart;
    std::atomic<unsigned int> loopEnd;
    std::atomic<bool> is8Bit;
    std::atomic<bool> isStereo;
    // Beside the format the mixer reads anyway, so that an unfiltered voice costs no other line:
    // filterNews is set after each publication (publishFilter) and cleared by the mixer, which then
    // takes it (rateChanged's pattern); filtering is the mixer's own: the voice goes through its filter.
    std::atomic<bool> filterNews;
    bool filtering;
    const zolSound* sound; // what the current or last playback started, for its end event
    // The mixer's own for the quality mode: the step in 32.32 frames, the 24 bits below the
    // cursor's fraction, and the cursor it last stored (any other was set by a host and
    // starts with no fraction below it).
    struct FineCursor {
        unsigned long long step;
        unsigned int fraction;
        unsigned int storedCursor;
    } fine;
    // Given by the speaker when it makes its pools: the voice's filter, out of the lines the mixer
    // reads for every voice. shared is written by publishFilter, voice is the mixer's own.
    zolFilterSlot* filterSlot;
    // filter() and the play commands (ZOL_FILTER_NONE at every start): hands a set to the mixer.
    void publishFilter(const zolBiquadCoefficients& coefficients, bool on);

private:
    zolSoundChannel();
};

#endif
