// One tracker module: a ProTracker MOD held as one image, or an XM or S3M module as its loader
// leaves it.
#ifndef ZOL_MUSIC_HPP
#define ZOL_MUSIC_HPP

#include <stddef.h>
#include <wchar.h>

#include "zolExport.h"
#include "zolModFormat.hpp"
#include "zolModuleHandle.h"

class ZOL_API zolMusic {
    friend class zolSpeaker;
    friend struct zolTestAccess;

public:
    zolMusic();
    virtual ~zolMusic();
    zolMusic(const zolMusic&) = delete; // two owners of one image would free it twice
    zolMusic& operator=(const zolMusic&) = delete;

    // A MOD, XM or S3M file (told by content); relative names are resolved against the
    // executable's folder.
    // 0, -10, -100, -200, -300 (empty, shorter than the header or not read whole).
    int load(const wchar_t* path, unsigned int flags);
    int load(const char* utf8Path, unsigned int flags);
    // A module image of size bytes; ZOL_LOAD_COPY copies the module's extent, zero-filling
    // what lies past size. 0, -10, -100, -300 (shorter than the 1084-byte header).
    int load(void* data, unsigned int size, unsigned int flags);
    // The "PTMOD" resource with integer id in module (null: the main program); never copied.
    // 0, -100, -200, -300.
    int load(zolModuleHandle module, unsigned long id, unsigned int flags);

    void volume(unsigned int v);
    unsigned int volume() const;
    void pan(unsigned int p);
    unsigned int pan() const;
    void loop(bool on);
    bool loop() const;
    void frequency(unsigned int hz);
    unsigned int frequency() const;
    void speed(unsigned int s);
    unsigned int speed() const;

    // What the loader found; meaningful while loaded() is true.
    bool loaded() const;
    unsigned int tracks() const;
    unsigned int songLength() const;
    unsigned int patterns() const;
    // Output frames at rate of one pass of the song as ZOL_PLAY_REPLAY | ZOL_PLAY_ONCE plays
    // it (to its end, a stop, or the first row it would play again); 0 when nothing is loaded
    // or rate is 0. A song that never ends is cut at about six hours.
    unsigned long long duration(unsigned int rate) const;

protected:
    void destroy();
    static unsigned int getNumPattern(struct_ModHeader* header);
    static unsigned int translatePTSign(char* signature);

    unsigned char* moduleData;
    unsigned int volumeLevel;
    bool looping;
    unsigned int panPosition;
    unsigned int baseRate;
    unsigned int playFrequency;
    unsigned int playSpeed;
    bool ownsData;
    size_t moduleSize; // bytes of moduleData that may be read; sample pointers stay inside
    // An XM or S3M module as its loader left it, which it plays from (moduleData is then its image,
    // never read again); null for a MOD.
    struct zolTrackerModule* trackerModule;

private:
    // The last step of every loader: checks the image and borrows it or copies its extent.
    int useImage(unsigned char* image, size_t size, bool copy);
    int useTrackerImage(unsigned char* image, size_t size, bool copy);
};

#endif
