#include <gtest/gtest.h>

#include <string>

#include "zol.hpp"

namespace {
std::wstring executableFolder() {
    wchar_t out[zolUtility::maxPath];
    const unsigned int length = zolUtility::fullPathName(out, L"");
    return std::wstring(out, length);
}
} // namespace

TEST(Utility, RelativeNamesCompleteAgainstTheExecutableFolder) {
    const std::wstring folder = executableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(L'/', folder.front());
    EXPECT_EQ(L'/', folder.back());

    wchar_t out[zolUtility::maxPath];
    const unsigned int length = zolUtility::fullPathName(out, L"snd\\shot.wav");
    EXPECT_EQ(folder + L"snd/shot.wav", std::wstring(out));
    EXPECT_EQ(folder.size() + 12, length);
}

TEST(Utility, AbsoluteNamesPassThroughWithBackslashesTurnedIntoSlashes) {
    struct Case { const wchar_t* name; const wchar_t* expected; };
    const Case cases[] = {
        {L"\\snd\\shot.wav", L"/snd/shot.wav"},
        {L"\\", L"/"},
        {L"/tmp/a.wav", L"/tmp/a.wav"},
    };
    for (const Case& c : cases) {
        wchar_t out[zolUtility::maxPath];
        EXPECT_EQ(wcslen(c.expected), zolUtility::fullPathName(out, c.name));
        EXPECT_EQ(std::wstring(c.expected), std::wstring(out));
    }
}

TEST(Utility, PathsThatDoNotFitGiveZeroWithoutOverrun) {
    wchar_t out[zolUtility::maxPath + 8];
    for (wchar_t& c : out) c = L'#';
    const std::wstring absolute = L"/" + std::wstring(zolUtility::maxPath - 1, L'a'); // 512 plus terminator
    EXPECT_EQ(0u, zolUtility::fullPathName(out, absolute.c_str()));
    const std::wstring fits = L"/" + std::wstring(zolUtility::maxPath - 2, L'a');
    EXPECT_EQ(zolUtility::maxPath - 1u, zolUtility::fullPathName(out, fits.c_str()));
    const std::wstring relative(zolUtility::maxPath - executableFolder().size(), L'b');
    EXPECT_EQ(0u, zolUtility::fullPathName(out, relative.c_str()));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(L'#', out[zolUtility::maxPath + i]);
}

TEST(Utility, ByteOrder) {
    EXPECT_EQ(0x3412, zolUtility::btol16(0x1234));
    EXPECT_EQ(0xFF00, zolUtility::btol16(0x00FF));
    EXPECT_EQ(0xBEEF, zolUtility::btol16(zolUtility::btol16(0xBEEF)));
    EXPECT_EQ(0x44332211u, zolUtility::btol32(0x11223344u));
}

TEST(Utility, CharacterClasses) {
    EXPECT_EQ(0, zolUtility::getDigit('0'));
    EXPECT_EQ(9, zolUtility::getDigit('9'));
    for (char c : {'/', ':', 'a', 'A', '\0'}) EXPECT_EQ(static_cast<char>(-1), zolUtility::getDigit(c)) << c;
    EXPECT_EQ('M', zolUtility::getUpAlpha('M'));
    EXPECT_EQ('A', zolUtility::getUpAlpha('A'));
    EXPECT_EQ('Z', zolUtility::getUpAlpha('Z'));
    for (char c : {'m', '0', '[', '@', static_cast<char>(0xC4)})
        EXPECT_EQ(static_cast<char>(-1), zolUtility::getUpAlpha(c)) << c;
}

TEST(Utility, PlatformQueryAndTexts) {
    EXPECT_EQ(8u, zolUtility::getPlatform());
    EXPECT_EQ(0u, zolUtility::getOSVersion());
    EXPECT_STREQ("playback refused", zolUtility::resultText(ZOL_ERROR_REFUSED));
    EXPECT_STREQ("unknown result code", zolUtility::resultText(-7));
    EXPECT_EQ(static_cast<unsigned int>(ZOL_VERSION_NUMBER), zolUtility::version());
}
