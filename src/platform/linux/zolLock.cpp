#include "platform/zolLock.hpp"

zolLock::zolLock() { pthread_mutex_init(&mutex, nullptr); }

zolLock::~zolLock() { pthread_mutex_destroy(&mutex); }

void zolLock::enter() { pthread_mutex_lock(&mutex); }

void zolLock::leave() { pthread_mutex_unlock(&mutex); }
