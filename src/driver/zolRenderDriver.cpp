#include "zolRenderDriver.hpp"

#include <string.h>

#include <new>

#include "driver/zolAudioFormat.hpp"
#include "platform/zolLock.hpp"

zolRenderDriver::zolRenderDriver()
    : lock(new (std::nothrow) zolLock()), spec(), callback(nullptr), userData(nullptr), opened(false), suspended(true) {}

zolRenderDriver::~zolRenderDriver() { delete lock; }

int zolRenderDriver::open(const AudioSpec* requested, unsigned int, AudioCallback cb, void* user) {
    // Without its lock (out of memory at construction) the driver can never open.
    if (!lock) return ZOL_ERROR_NO_MEMORY;
    lock->enter();
    int result = ZOL_OK;
    if (opened) {
        result = ZOL_ERROR_ALREADY_OPEN;
    } else if (!cb || zolValidateSpec(requested) != ZOL_OK) {
        result = ZOL_ERROR_INVALID;
    } else {
        spec = *requested;
        callback = cb;
        userData = user;
        suspended = true;
        opened = true;
    }
    lock->leave();
    return result;
}

int zolRenderDriver::close() {
    if (!lock) return ZOL_ERROR_NOT_OPEN;
    // Taking the lock waits for a render in progress; none starts once opened is false.
    lock->enter();
    const bool wasOpen = opened;
    opened = false;
    lock->leave();
    return wasOpen ? ZOL_OK : ZOL_ERROR_NOT_OPEN;
}

void zolRenderDriver::enterCriticalSection() {
    if (opened) lock->enter();
}

void zolRenderDriver::leaveCriticalSection() {
    if (opened) lock->leave();
}

void zolRenderDriver::suspend() {
    if (!lock) return;
    lock->enter();
    if (opened) suspended = true;
    lock->leave();
}

void zolRenderDriver::resume() {
    if (!lock) return;
    lock->enter();
    if (opened) suspended = false;
    lock->leave();
}

int zolRenderDriver::render(unsigned char* buffer, int bytes) {
    if (!lock) return ZOL_ERROR_NOT_OPEN;
    lock->enter();
    int result;
    if (!opened) {
        result = ZOL_ERROR_NOT_OPEN;
    } else if (bytes < 0 || bytes % 8 != 0) {
        result = ZOL_ERROR_INVALID;
    } else if (suspended) {
        memset(buffer, zolSilenceByte(spec), static_cast<size_t>(bytes));
        result = 1;
    } else {
        callback(userData, buffer, bytes);
        result = ZOL_OK;
    }
    lock->leave();
    return result;
}
