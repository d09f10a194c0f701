// The output device of the tests that play through zolWinMM: Linux's null device, which keeps
// time silently; Windows has none, so there the default device (under wine, the sink that
// scripts/test.d/40-windows.sh configures).
#ifndef ZOL_TEST_DEVICE_HPP
#define ZOL_TEST_DEVICE_HPP

inline const char* zolTestDevice() {
#ifdef _WIN32
    return nullptr;
#else
    return "null";
#endif
}

#endif
