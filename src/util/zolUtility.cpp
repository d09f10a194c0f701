#include "zolUtility.hpp"

#include <wchar.h>

#include "platform/zolSystem.hpp"

unsigned int zolUtility::fullPathName(wchar_t* const out, const wchar_t* name) {
    const size_t capacity = maxPath;
    const size_t nameLength = wcslen(name);
    size_t start = 0;
    if (!zolIsAbsolutePath(name)) {
        size_t length = zolExecutablePath(out, capacity);
        if (length == 0) return 0;
        const wchar_t separator = zolPathSeparator();
        size_t folderEnd = length;
        while (folderEnd > 0 && out[folderEnd - 1] != separator) --folderEnd;
        if (folderEnd == 0) return 0;
        start = folderEnd;
    }
    if (start + nameLength + 1 > capacity) return 0;
    const wchar_t separator = zolPathSeparator();
    for (size_t i = 0; i <= nameLength; ++i) {
        // Host code written for backslash paths finds its files on systems with slashes.
        out[start + i] = (name[i] == L'\\' || name[i] == L'/') ? separator : name[i];
    }
    return static_cast<unsigned int>(start + nameLength);
}

unsigned short zolUtility::btol16(unsigned short value) {
    return static_cast<unsigned short>((value >> 8) | (value << 8));
}

unsigned int zolUtility::btol32(unsigned int value) {
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

char zolUtility::getDigit(char c) { return (c >= '0' && c <= '9') ? static_cast<char>(c - '0') : -1; }

char zolUtility::getUpAlpha(char c) { return (c >= 'A' && c <= 'Z') ? c : -1; }

unsigned int zolUtility::getPlatform() { return 8; }

unsigned int zolUtility::getOSVersion() { return 0; }
