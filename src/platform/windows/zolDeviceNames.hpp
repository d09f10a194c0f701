// Names for devices whose own names repeat (two endpoints both "Null Output"), so that every
// listed name opens one device.
#ifndef ZOL_PLATFORM_WINDOWS_DEVICE_NAMES_HPP
#define ZOL_PLATFORM_WINDOWS_DEVICE_NAMES_HPP

#include <string>
#include <vector>

// The names in the same order, each one once: the first of a name keeps it, a later one is
// "NAME (2)", "NAME (3)" and so on, skipping any a device already has.
std::vector<std::string> zolDistinctNames(const std::vector<std::string>& names);

#endif
