#include "platform/zolLock.hpp"

zolLock::zolLock() { InitializeCriticalSection(&section); }

zolLock::~zolLock() { DeleteCriticalSection(&section); }

void zolLock::enter() { EnterCriticalSection(&section); }

void zolLock::leave() { LeaveCriticalSection(&section); }
