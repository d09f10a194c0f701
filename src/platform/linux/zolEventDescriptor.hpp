// The descriptors behind Linux events and semaphores, for a wait of a device's own that
// sleeps on them together with its clock or its other events.
#ifndef ZOL_PLATFORM_LINUX_EVENT_DESCRIPTOR_HPP
#define ZOL_PLATFORM_LINUX_EVENT_DESCRIPTOR_HPP

#include "platform/zolSignals.hpp"

int zolEventDescriptor(const zolEvent* event);
// Resets the event without waiting; false when it was not set.
bool zolEventTryTake(zolEvent* event);
int zolSemaphoreDescriptor(const zolSemaphore* semaphore);
// Takes one count without waiting; false when there was none.
bool zolSemaphoreTryTake(zolSemaphore* semaphore);

#endif
