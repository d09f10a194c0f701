// What the library needs of the operating system besides audio and threads.
#ifndef ZOL_PLATFORM_SYSTEM_HPP
#define ZOL_PLATFORM_SYSTEM_HPP

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

#include "zolModuleHandle.h"

// Blocks the calling thread; 0 yields.
void zolSleepMs(unsigned int ms);

// The full path of the host's executable into out (capacity characters with the
// terminator); its length, or 0 when it cannot be had or does not fit.
size_t zolExecutablePath(wchar_t* out, size_t capacity);

// The platform's path separator, and whether name is already absolute.
wchar_t zolPathSeparator();
bool zolIsAbsolutePath(const wchar_t* name);

// Opens a regular file for binary reading and gives its size. A folder, a device or a pipe is
// looked at without waiting for it and closed again.
enum zolFileOpening { zolFileOpened, zolFileMissing, zolFileNotRegular };
zolFileOpening zolOpenRegularFile(const wchar_t* path, FILE** file, uint64_t* size);

// Converts UTF-8 to a wide path of at most capacity characters with the terminator;
// false when it is not valid UTF-8 or does not fit.
bool zolWidenUtf8(const char* utf8, wchar_t* out, size_t capacity);

// The bytes of the resource of type ("WAVE", "PTMOD") and integer id in module
// (null: the main program); false when there is none.
bool zolFindResource(zolModuleHandle module, const char* type, unsigned int id,
                     const unsigned char** data, size_t* size);

#endif
