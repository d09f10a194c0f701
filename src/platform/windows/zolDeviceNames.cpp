#include "platform/windows/zolDeviceNames.hpp"

#include <set>

std::vector<std::string> zolDistinctNames(const std::vector<std::string>& names) {
    const std::set<std::string> own(names.begin(), names.end());
    std::set<std::string> given;
    std::vector<std::string> distinct;
    distinct.reserve(names.size());
    for (const std::string& name : names) {
        std::string chosen = name;
        unsigned int k = 1;
        while (given.count(chosen)) {
            // A suffixed name that a device has as its own stays that device's.
            do chosen = name + " (" + std::to_string(++k) + ")";
            while (own.count(chosen));
        }
        given.insert(chosen);
        distinct.push_back(chosen);
    }
    return distinct;
}
