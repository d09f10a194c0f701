#include "platform/zolSystem.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>


void zolSleepMs(unsigned int ms) {
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

bool zolWidenUtf8(const char* utf8, wchar_t* out, size_t capacity) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(utf8);
    size_t written = 0;
    while (*in) {
        unsigned int c = *in++;
        int more;
        if (c < 0x80) { more = 0; }
        else if (c >= 0xC2 && c < 0xE0) { c &= 0x1F; more = 1; }
        else if (c >= 0xE0 && c < 0xF0) { c &= 0x0F; more = 2; }
        else if (c >= 0xF0 && c < 0xF5) { c &= 0x07; more = 3; }
        else return false;
        for (int i = 0; i < more; ++i) {
            if ((*in & 0xC0) != 0x80) return false;
            c = (c << 6) | (*in++ & 0x3F);
        }
        if (written + 1 >= capacity) return false;
        out[written++] = static_cast<wchar_t>(c);
    }
    if (written >= capacity) return false;
    out[written] = L'\0';
    return true;
}

// Wide characters are code points here; the file system takes UTF-8. At most four bytes
// a character, into a buffer of capacity bytes with the terminator; false when it does not fit.
static bool narrowToUtf8(const wchar_t* wide, char* out, size_t capacity) {
    size_t written = 0;
    for (; *wide; ++wide) {
        const unsigned int c = static_cast<unsigned int>(*wide);
        unsigned char bytes[4];
        size_t count;
        if (c < 0x80) {
            bytes[0] = static_cast<unsigned char>(c);
            count = 1;
        } else if (c < 0x800) {
            bytes[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
            bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            count = 2;
        } else if (c < 0x10000) {
            bytes[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
            bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            count = 3;
        } else if (c < 0x110000) {
            bytes[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
            bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            count = 4;
        } else {
            return false;
        }
        if (written + count >= capacity) return false;
        for (size_t i = 0; i < count; ++i) out[written++] = static_cast<char>(bytes[i]);
    }
    out[written] = '\0';
    return true;
}

size_t zolExecutablePath(wchar_t* out, size_t capacity) {
    char path[PATH_MAX + 1];
    ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0) return 0;
    path[length] = '\0';
    if (!zolWidenUtf8(path, out, capacity)) return 0;
    return wcslen(out);
}

wchar_t zolPathSeparator() { return L'/'; }

bool zolIsAbsolutePath(const wchar_t* name) { return name[0] == L'/' || name[0] == L'\\'; }

zolFileOpening zolOpenRegularFile(const wchar_t* path, FILE** file, uint64_t* size) {
    char narrow[PATH_MAX];
    if (!narrowToUtf8(path, narrow, sizeof narrow)) return zolFileMissing;
    // Without O_NONBLOCK, opening a pipe would wait for a writer.
    const int fd = open(narrow, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return zolFileMissing;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return zolFileNotRegular;
    }
    FILE* opened = fdopen(fd, "rb");
    if (!opened) {
        close(fd);
        return zolFileMissing;
    }
    *file = opened;
    *size = static_cast<uint64_t>(info.st_size);
    return zolFileOpened;
}
