// Small helpers shared by the library and open to hosts.
#ifndef ZOL_UTILITY_HPP
#define ZOL_UTILITY_HPP

#include <wchar.h>

#include "zolExport.h"

class ZOL_API zolUtility {
public:
    enum { maxPath = 512 }; // characters of fullPathName's output, terminator included

    zolUtility& operator=(const zolUtility&) { return *this; }

    // Completes a relative name against the executable's folder into out (maxPath
    // characters); returns the length, or 0 when no full path fits.
    static unsigned int fullPathName(wchar_t* const out, const wchar_t* name);
    static unsigned short btol16(unsigned short value);
    // Reverses all four bytes: 0x11223344 gives 0x44332211.
    static unsigned int btol32(unsigned int value);
    // 0..9 for '0'..'9', else -1.
    static char getDigit(char c);
    // c for 'A'..'Z', else -1.
    static char getUpAlpha(char c);
    static unsigned int getPlatform();
    static unsigned int getOSVersion();
    // A short English text for a result code of the library (and for an unknown one).
    static const char* resultText(int code);
    // The library's version: major * 10000 + minor * 100 + patch.
    static unsigned int version();
};

#endif
