// Music (or a long effect) in Ogg Vorbis, Ogg Opus, FLAC, MP3 or WAVE (every encoding a
// zolSound loads), decoded while it plays: a speaker's feeder thread keeps a bounded ring of
// decoded frames ahead of the mixer, so a long file never lies decoded in memory and no
// decoder runs on the audio thread.
#ifndef ZOL_STREAM_HPP
#define ZOL_STREAM_HPP

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include "zolExport.h"
#include "zolModuleHandle.h"

struct zolStreamState;
class zolImageReader;
enum class zolCodec;
enum class zolMissingFields;

class ZOL_API zolStream {
    friend class zolSpeaker;

public:
    // A length that the file does not tell before it is decoded.
    static const uint64_t unknownLength = UINT64_MAX;

    zolStream();
    virtual ~zolStream();
    zolStream(const zolStream&) = delete;
    zolStream& operator=(const zolStream&) = delete;

    // Opens the file in memory. copy false borrows it (it must outlive the stream), true keeps
    // a copy. 0; -10 (also for null data); -100 for a format or WAVE encoding it does not
    // play, or a codec this build does not decode (refusal() says which); -300 for a damaged
    // file. A loaded stream is unloaded first.
    int load(const void* data, size_t size, bool copy);
    // Opens a file (a relative name from the executable's folder) and reads it as it plays,
    // a few kilobytes at a time, so a long file never lies whole in memory. The results of
    // the memory load, and -200 when the file cannot be found or opened (or the UTF-8 name is
    // not valid), -300 for a folder or another file that is not a regular one.
    int load(const wchar_t* path);
    int load(const char* utf8Path);
    // The "WAVE" resource with integer id in module (null: the program itself), as a sound
    // finds it; borrowed, as it lives while the module is loaded. The memory load's results,
    // and -200 when there is no such resource.
    int load(zolModuleHandle module, unsigned long id);
    // Stops the channel that plays it, then frees it.
    void unload();
    bool loaded() const;
    // Why the last load gave -100, "" otherwise.
    const char* refusal() const;

    // "Ogg Vorbis", "Ogg Opus", "FLAC", "MP3", "WAVE"; null when not loaded.
    const char* codec() const;
    unsigned int rate() const;
    // 1 or 2: files of more channels play mixed down to stereo.
    unsigned int channels() const;
    // Frames, or unknownLength.
    uint64_t length() const;

    // Loops at the frames [loopStart, loopEnd) once it has played up to loopEnd: the file's
    // LOOPSTART with LOOPLENGTH or LOOPEND tags, else the whole file. A region outside a file
    // of known length, or start at or after end, restores the file's own (as loopRegion(0, 0)).
    // A playing stream takes a change from the frames it has not decoded yet.
    void loopRegion(uint64_t start, uint64_t end);
    uint64_t loopStart() const;
    // unknownLength for a whole-file loop of unknown length.
    uint64_t loopEnd() const;
    void loop(bool on);
    bool loop() const;
    // While looping: goes round the loop this many times, then plays on to the end; 0 (the
    // default) loops for ever. Counted afresh from each playStream and each seek; set it before
    // playStream (the feeder decodes ahead, and position() counts with the value in force).
    void loopCount(unsigned int times);
    unsigned int loopCount() const;

    // Frames of output mixed as silence because the ring ran dry, since it was loaded.
    unsigned long long underruns() const;

private:
    // Takes opening, and keeps it as the stream when its decoder opens.
    int open(zolStreamState* opening, zolCodec codec, const zolImageReader& source, zolMissingFields missing);

    zolStreamState* state;
    const char* failedRefusal; // static text
};

#endif
