#include "platform/zolSystem.hpp"

#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

void zolSleepMs(unsigned int ms) { Sleep(ms); }

size_t zolExecutablePath(wchar_t* out, size_t capacity) {
    const DWORD length = GetModuleFileNameW(nullptr, out, static_cast<DWORD>(capacity));
    // A path that filled the buffer was cut short.
    if (length == 0 || length >= capacity) return 0;
    return length;
}

wchar_t zolPathSeparator() { return L'\\'; }

// A leading separator makes a name absolute, and so does a drive letter: desktop Windows roots
// paths there, and C:\snd\a.wav appended to the executable's folder is never found.
bool zolIsAbsolutePath(const wchar_t* name) {
    if (name[0] == L'\\' || name[0] == L'/') return true;
    const wchar_t drive = name[0];
    return ((drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z')) && name[1] == L':';
}

zolFileOpening zolOpenRegularFile(const wchar_t* path, FILE** file, uint64_t* size) {
    FILE* opened = _wfopen(path, L"rb");
    if (!opened) return zolFileMissing;
    struct _stat64 info;
    if (_fstat64(_fileno(opened), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        fclose(opened);
        return zolFileNotRegular;
    }
    *file = opened;
    *size = static_cast<uint64_t>(info.st_size);
    return zolFileOpened;
}

bool zolWidenUtf8(const char* utf8, wchar_t* out, size_t capacity) {
    if (capacity == 0) return false;
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, out, static_cast<int>(capacity)) > 0;
}

bool zolFindResource(zolModuleHandle module, const char* type, unsigned int id, const unsigned char** data,
                     size_t* size) {
    wchar_t typeName[16];
    size_t i = 0;
    for (; type[i] && i + 1 < sizeof(typeName) / sizeof(typeName[0]); ++i) typeName[i] = static_cast<wchar_t>(type[i]);
    if (type[i]) return false;
    typeName[i] = L'\0';
    HMODULE handle = reinterpret_cast<HMODULE>(module);
    HRSRC found = FindResourceW(handle, MAKEINTRESOURCEW(id & 0xFFFF), typeName);
    if (!found) return false;
    HGLOBAL loaded = LoadResource(handle, found);
    if (!loaded) return false;
    const void* bytes = LockResource(loaded);
    if (!bytes) return false;
    *data = static_cast<const unsigned char*>(bytes);
    *size = SizeofResource(handle, found);
    return true;
}
