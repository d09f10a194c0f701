// Every result code zolConstants.h defines has a text of its own: the codes are read from the
// header, so a code added there without a text fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "zol.hpp"

namespace {
std::map<std::string, int> resultCodesOfTheHeader() {
    std::ifstream header(ZOL_CONSTANTS_HEADER);
    EXPECT_TRUE(header.good()) << ZOL_CONSTANTS_HEADER;
    const std::regex definition(R"(^#define (ZOL_OK|ZOL_ERROR_[A-Z_]+) \(?(-?[0-9]+)\)?)");
    std::map<std::string, int> codes;
    std::smatch match;
    for (std::string line; std::getline(header, line);)
        if (std::regex_search(line, match, definition)) codes[match[1]] = std::stoi(match[2]);
    return codes;
}
} // namespace

TEST(ResultTexts, EveryCodeHasItsOwnText) {
    const std::map<std::string, int> codes = resultCodesOfTheHeader();
    // The reading found the codes as the compiler sees them.
    ASSERT_EQ(1u, codes.count("ZOL_ERROR_REFUSED"));
    EXPECT_EQ(ZOL_ERROR_REFUSED, codes.at("ZOL_ERROR_REFUSED"));
    EXPECT_EQ(ZOL_OK, codes.at("ZOL_OK"));

    const std::string unknown = zolUtility::resultText(-7);
    std::set<std::string> texts;
    for (const auto& code : codes) {
        const std::string text = zolUtility::resultText(code.second);
        EXPECT_NE(unknown, text) << code.first;
        EXPECT_FALSE(text.empty()) << code.first;
        EXPECT_TRUE(texts.insert(text).second) << code.first << " shares its text: " << text;
    }
}
