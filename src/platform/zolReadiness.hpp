// A flag that threads sleep on and that a host can also put in its own poll loop: an eventfd
// on Linux, a manual-reset event on Windows. Once set it stays set until it is reset.
#ifndef ZOL_PLATFORM_READINESS_HPP
#define ZOL_PLATFORM_READINESS_HPP

#include <stdint.h>

struct zolReadiness;

// A flag that is not set; null when the system has none left.
zolReadiness* zolReadinessCreate();
void zolReadinessClose(zolReadiness* readiness);
// One system call each.
void zolReadinessSet(zolReadiness* readiness);
void zolReadinessReset(zolReadiness* readiness);
// Sleeps until the flag is set or about timeoutMs have passed, and leaves it as it is.
void zolReadinessWait(zolReadiness* readiness, unsigned int timeoutMs);
// The descriptor (Linux) or the HANDLE (Windows) behind it.
intptr_t zolReadinessHandle(const zolReadiness* readiness);
// How often it was set since it was made: the seam that shows which paths make the call.
unsigned long long zolReadinessSetCount(const zolReadiness* readiness);

#endif
