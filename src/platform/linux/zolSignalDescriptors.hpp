// The descriptors behind the Linux semaphore and event, for a wait that sleeps on them
// together with a clock of its own (the null device's).
#ifndef ZOL_PLATFORM_LINUX_SIGNAL_DESCRIPTORS_HPP
#define ZOL_PLATFORM_LINUX_SIGNAL_DESCRIPTORS_HPP

#include "platform/zolSignals.hpp"

int zolSemaphoreDescriptor(const zolSemaphore* semaphore);
int zolEventDescriptor(const zolEvent* event);
// Take a count / reset the event without waiting; false when there was none to take.
bool zolSemaphoreTryTake(zolSemaphore* semaphore);
bool zolEventTryTake(zolEvent* event);

#endif
