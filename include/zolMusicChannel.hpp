// A voice of the music pool: a started module's state and song position.
#ifndef ZOL_MUSIC_CHANNEL_HPP
#define ZOL_MUSIC_CHANNEL_HPP

#include <stddef.h>

#include "zolChannel.hpp"

class zolMusic;
class zolModReplay;
struct zolStreamState;
class zolStreamFeeder;

class ZOL_API zolMusicChannel : public zolChannel {
    friend class zolSpeaker;
    friend struct zolSpeakerState;
    friend struct zolMixer;
    friend struct zolTestAccess;

public:
    enum { maxTracks = 32, sampleSlots = 32 };

    zolMusicChannel(const zolMusicChannel& other);
    zolMusicChannel& operator=(const zolMusicChannel& other);

    void volume(unsigned int v) override;
    using zolChannel::volume;
    void pan(unsigned int p) override;
    using zolChannel::pan;
    // Order index x 64 + row; for a stream, its frame (within the loop once it has looped).
    // Setting a stream's frame seeks it: the next frame mixed is that one (a looping stream's
    // frame at or past its loop's end starts the loop again; past the end, the stream ends).
    void position(unsigned int p) override;
    unsigned int position() override;
    unsigned int length() override;

protected:
    ~zolMusicChannel() override;

    // Stores the volume (0..64) and the gains it gives the channel and its tracks within a group
    // at the given volume.
    void applyVolume(unsigned int level, unsigned int group) override;

    // Set by playMusic under the lock; atomic so that getters and queries on other host
    // threads read them well-defined without it.
    std::atomic<const unsigned char*> moduleData; // image of the module last started; kept after stop
    const unsigned char* patternData;             // moduleData + 1084
    std::atomic<unsigned int> trackCount;
    std::atomic<unsigned int> currentPattern;
    std::atomic<unsigned int> rowOffset;    // row x trackCount
    std::atomic<unsigned int> currentOrder;
    unsigned int restartOrder;
    std::atomic<unsigned int> trackVolume[maxTracks]; // set by the replay's effects
    std::atomic<unsigned int> trackMixVolume[maxTracks];
    std::atomic<unsigned int> trackPan[maxTracks];
    unsigned int sampleLength[sampleSlots];     // bytes, 20.12
    unsigned int sampleLoopStart[sampleSlots];  // bytes, 20.12
    unsigned int sampleLoopLength[sampleSlots]; // bytes, 20.12; 0 = no loop
    unsigned int sampleVolume[sampleSlots];
    unsigned int sampleFinetune[sampleSlots];
    const unsigned char* sampleStart[sampleSlots]; // null when empty or lying past the image
    size_t moduleSize;                              // bytes of moduleData, the bound of every sample
    const zolMusic* music;                          // what the current or last playback started
    // The song as started, kept after stop, so that a stopped channel's position and length
    // never read the module: the host may have unloaded it by then.
    std::atomic<unsigned int> songLength;      // as stored, may exceed the order table
    unsigned char orderTable[128];             // written and read under the driver's lock
    // The replay of this channel, owned by the speaker; used while replaying is set (under the
    // lock, by playMusic).
    zolModReplay* replay;
    bool replaying;
    // The stream this channel plays, set by playStream and cleared by playMusic or the stream's
    // unbinding, under the lock; null for a module. Host threads read the stream it points to
    // only under the lock, or through the feeder: another thread may unload it.
    std::atomic<zolStreamState*> stream;
    // The speaker's stream feeder once playStream has made it; it outlives the channel.
    std::atomic<zolStreamFeeder*> feeder;

private:
    zolMusicChannel();
};

#endif
