// Devices whose own names repeat get names that tell them apart, each name opening one device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/zolDeviceNames.hpp"

namespace {

TEST(DeviceNames, RepeatedNamesAreToldApartInOrder) {
    typedef std::vector<std::string> Names;
    struct Case {
        const char* what;
        Names names;
        Names expected;
    } cases[] = {
        {"no repeat", {"Speakers", "Headphones"}, {"Speakers", "Headphones"}},
        {"one repeat", {"Null Output", "Null Output"}, {"Null Output", "Null Output (2)"}},
        {"three alike among others", {"A", "B", "A", "A"}, {"A", "B", "A (2)", "A (3)"}},
        {"a device named like a suffix keeps its name", {"A", "A", "A (2)"}, {"A", "A (3)", "A (2)"}},
        {"a suffix taken before the repeat", {"A (2)", "A", "A"}, {"A (2)", "A", "A (3)"}},
        {"empty names too", {"", ""}, {"", " (2)"}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(zolDistinctNames(c.names), c.expected) << c.what;
}

} // namespace
