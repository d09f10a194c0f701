// The descriptor behind a Linux event, for a wait that sleeps on it together with a clock
// of its own (the null device's).
#ifndef ZOL_PLATFORM_LINUX_EVENT_DESCRIPTOR_HPP
#define ZOL_PLATFORM_LINUX_EVENT_DESCRIPTOR_HPP

#include "platform/zolSignals.hpp"

int zolEventDescriptor(const zolEvent* event);
// Resets the event without waiting; false when it was not set.
bool zolEventTryTake(zolEvent* event);

#endif
