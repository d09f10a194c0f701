// One sound effect ready to play: 8-bit unsigned or 16-bit signed PCM, mono or stereo, from a
// WAVE file or an Ogg Vorbis, Ogg Opus, FLAC or MP3 file decoded whole at load time.
#ifndef ZOL_SOUND_HPP
#define ZOL_SOUND_HPP

#include <stddef.h>
#include <wchar.h>

#include "zolExport.h"
#include "zolModuleHandle.h"
#include "zolWaveFormat.hpp"

struct zolWaveLayout;
enum class zolCodec;

class ZOL_API zolSound {
    friend class zolSpeaker;
    friend struct zolSpeakerState;
    friend struct zolTestAccess;

public:
    zolSound();
    virtual ~zolSound();
    zolSound(const zolSound&) = delete; // two owners of one buffer would free it twice
    zolSound& operator=(const zolSound&) = delete;

    void volume(unsigned int v);
    unsigned int volume() const;
    // The old fade, kept as it always behaved: no fade at all, a volume above 0 becomes 1 (nearly
    // silent) for the next playbacks; ms is not used and playing channels are left alone. To fade
    // a playing sound use its channel's stopAfter or fadeTo, or the speaker's fadeSounds.
    void fadeout(unsigned int ms);
    void frequency(unsigned int hz);
    unsigned int frequency() const;
    void speed(unsigned int s);
    unsigned int speed() const;
    void loop(bool on);
    bool loop() const;
    // The frames [start, end) that a looping playback repeats once it has played up to end;
    // loading takes them from the file's first forward sampler loop. Points outside the data,
    // or start at or after end, clear the region (as loopRegion(0, 0) does): the whole sound
    // loops. Without a region, loopStart() is 0 and loopEnd() the frame count.
    void loopRegion(unsigned int start, unsigned int end);
    unsigned int loopStart() const;
    unsigned int loopEnd() const;
    void pan(unsigned int p);
    unsigned int pan() const;
    // Most channels that may play this sound at once; -1 means no limit.
    void maxplaybacks(int n);
    int maxplaybacks() const;
    // 0..255 (larger values clamped), 128 for a new sound: a playback started with
    // ZOL_PLAY_STEAL may take the channel of one whose priority is not above its own.
    void priority(unsigned int p);
    unsigned int priority() const;

    // Ogg Vorbis, Ogg Opus, FLAC and MP3 files, recognised by their content, are decoded to
    // 16-bit at load time (more than two channels mixed down to stereo); their LOOPSTART with
    // LOOPLENGTH or LOOPEND tags become the loop region. A build without a codec's library
    // refuses its files with -100 (refusal() says so, e.g. "built without Opus").
    // Longest decode, in seconds at the file's own rate, that a load accepts: a longer file is
    // refused with -100 before more is allocated. ZOL_DEFAULT_MAX_DECODED_SECONDS by default;
    // kept across loads.
    void maxDecodedSeconds(unsigned int seconds);
    unsigned int maxDecodedSeconds() const;

    // A RIFF WAVE or compressed file; relative names are resolved against the executable's
    // folder. 0, -10, -100, -200, -300.
    int load(const wchar_t* path, unsigned int flags);
    int load(const char* utf8Path, unsigned int flags);
    // A RIFF WAVE or compressed image of size bytes; ZOL_LOAD_COPY copies PCM data, otherwise
    // the sound points into the image, which must outlive it (compressed files are always
    // decoded into the sound's own buffer). 0, -10, -100, -300.
    int load(void* memory, unsigned int size, unsigned int flags);
    // The "WAVE" resource with integer id in module (null: the main program). 0, -100, -200, -300.
    int load(zolModuleHandle module, unsigned long id, unsigned int flags);

    // What the loader found; meaningful while loaded() is true.
    bool loaded() const;
    unsigned int frames() const;
    unsigned int rate() const;     // natural sample rate in Hz
    unsigned int bits() const;     // 8 or 16 (MS-ADPCM is decoded to 16)
    unsigned int channels() const; // 1 or 2

    // The file's own description of its samples, as the loader read it: while loaded(), and
    // after a load that failed once the fmt chunk was read (-100, or -300 for damaged data).
    // For a compressed file only fileChannels() and fileRate() are set (once it opened), and
    // encodingName() names its codec.
    unsigned int formatTag() const;        // the fmt tag: 1 PCM, 2 MS-ADPCM, 0xFFFE extensible ...
    unsigned int fileBits() const;         // bits per sample in the file (4 for ADPCM)
    unsigned int fileChannels() const;     // the channel count the file gives (also when refused)
    unsigned int fileRate() const;         // the sample rate the file gives, in Hz
    unsigned int blockAlign() const;       // bytes of one block; of one frame for PCM
    unsigned int framesPerBlock() const;   // frames a block decodes to; 1 where each frame stands alone
    unsigned long long dataOffset() const; // first byte of the data chunk's body in the file or image
    unsigned int dataSize() const;         // bytes of the data chunk's body that were loaded
    // MS-ADPCM's predictor coefficients: the pairs the file declares (0 for other formats), and
    // value which (0 or 1) of pair (0..6); 0 outside.
    unsigned int coefficientPairs() const;
    int coefficient(unsigned int pair, unsigned int which) const;
    // The encoding the fmt chunk names, through an extensible header's sub-format: "PCM",
    // "IEEE float", "MS-ADPCM", "IMA ADPCM", "mu-law", "A-law", ... or "unknown"; for a
    // compressed file "Ogg Vorbis", "Ogg Opus", "FLAC", "MP3" (or "Ogg" for another Ogg codec).
    const char* encodingName() const;
    // Why the last load gave -100, e.g. "more than two channels (no downmix)", or -300, e.g.
    // "data chunk cut short"; null otherwise (and for a file that could not be opened).
    const char* refusal() const;

protected:
    void destroy();
    int init_MSADPCM(struct_WaveHeader* header);
    int decode_MSADPCM(unsigned char** data, unsigned int* length, bool freeSource);
    int nibble_MSADPCM(struct_decodestate_MSADPCM* state, unsigned char code, short* coef);

    unsigned char* sampleData;
    bool is8Bit;
    bool isStereo;
    unsigned int baseRate;
    unsigned int frameCount;
    unsigned int volumeLevel;
    bool looping;
    unsigned int panPosition;
    int maxPlaybacks;
    struct_ADPCMFormat adpcmFormat;
    struct_decodestate_MSADPCM adpcmState[2];
    unsigned int playFrequency;
    unsigned int playSpeed;
    bool ownsData;
    unsigned int priorityLevel;
    // What the loader read of the file, for the getters above.
    struct_WaveHeader fileFormat;
    unsigned long long fileDataOffset;
    unsigned int fileDataSize;
    unsigned int fileFramesPerBlock;
    unsigned int fileCoefficientPairs;
    unsigned int fileEncodingTag; // the tag, or an extensible header's sub-format tag
    const char* refusalText;
    unsigned int loopStartFrame;
    unsigned int loopEndFrame; // 0: no region, the whole sound loops
    unsigned int decodeLimitSeconds;
    const char* codecText; // the compressed file's codec; null for WAVE

private:
    // Makes a data chunk's body the samples, decoding what the mixer cannot read; an owned
    // body becomes the sound's or is freed. Sets the rate and resets frequency and speed.
    // 0, -10 or -100.
    int takeSamples(zolWaveLayout& layout, unsigned char* body, bool owned);
    // Keeps what the chunk walk found for the getters, whatever its result was.
    void noteFileFacts(const zolWaveLayout& layout);
    // Decodes a compressed image whole into the sound's own buffer. 0, -10, -100, -300.
    int takeCompressed(zolCodec codec, const unsigned char* image, size_t size);
};

#endif
