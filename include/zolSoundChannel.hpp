// The voice that plays one sound effect.
#ifndef ZOL_SOUND_CHANNEL_HPP
#define ZOL_SOUND_CHANNEL_HPP

#include "zolChannel.hpp"
#include "zolFilter.h"
#include "zolFilterState.hpp"

class zolSound;
struct zolVoiceSpace;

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

    // ---- Positioned voice ----
    // Places the voice in the speaker's space (see zolSpeaker's listener): from the mixer's next
    // block on, its gain follows the distance model and its cone, its pan the direction it is in
    // (constant power), and its pitch OpenAL's doppler formula; a change glides over a block.
    // Coordinates are OpenAL's (right-handed, in any unit the host keeps to). Each setter gives
    // ZOL_OK, ZOL_ERROR_BAD_VALUE for a value that is not finite (or a negative distance,
    // rolloff or angle, an outer gain outside [0, 1]), leaving the voice as it was, or
    // ZOL_ERROR_NOT_OPEN for a channel outside an open speaker's pool. A start of a sound on
    // the channel clears all of it (not placed, linear pan law, OpenAL's defaults): start the
    // sound with ZOL_PLAY_PAUSED, place it, then resume() it, so that its first block plays where it is.
    int place(float x, float y, float z);
    // Plays as a voice that is not positioned again (its volume and pan), from the next block.
    void unplace();
    bool placed() const;
    int velocity(float x, float y, float z);
    // The cone's axis; (0, 0, 0), the default, sounds alike in every direction.
    int direction(float x, float y, float z);
    // Whole opening angles in degrees (360 and 360 by default) and the gain outside the outer
    // cone (0 by default); between the two cones the gain moves linearly.
    int cone(float innerDegrees, float outerDegrees, float outerGain);
    // The distance model's reference distance (1), maximum distance (FLT_MAX) and rolloff (1).
    int distances(float reference, float maximum, float rolloff);
    // ZOL_PAN_LINEAR (the default) or ZOL_PAN_CONSTANT_POWER for the voice's pan while it is
    // not placed; ZOL_ERROR_BAD_VALUE for another law.
    int panLaw(unsigned int law);
    unsigned int panLaw() const;
    // ---- end of positioned voice ----
    // ---- Filter (zolFilter.h) ----
    // Filters this playback through settings (ZOL_FILTER_NONE ends the filter): ZOL_OK, or
    // ZOL_ERROR_BAD_VALUE, changing nothing, for an unknown type or a value NaN, infinite or out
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
    // The voice's place in space, given by the speaker when it makes its pools; a copy of a
    // channel has none (its setters give ZOL_ERROR_NOT_OPEN).
    zolVoiceSpace* space;
    // Given by the speaker when it makes its pools: the voice's filter, out of the lines the mixer
    // reads for every voice. shared is written by publishFilter, voice is the mixer's own.
    zolFilterSlot* filterSlot;
    // filter() and the play commands (ZOL_FILTER_NONE at every start): hands a set to the mixer.
    void publishFilter(const zolBiquadCoefficients& coefficients, bool on);

private:
    zolSoundChannel();
};

#endif
