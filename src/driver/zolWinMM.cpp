// Placeholder until the platform wave device lands: every device refuses to open.
#include "zolWinMM.hpp"

zolWinMM::zolWinMM() : zolWinMM(nullptr) {}

zolWinMM::zolWinMM(const char*)
    : deviceName(nullptr), device(nullptr), headers(nullptr), bufferCount(0), nextBuffer(0), thread(nullptr),
      threadDoneEvent(nullptr), stopEvent(nullptr), doneSemaphore(nullptr), criticalSection(nullptr), spec(),
      bufferMemory(nullptr), frameBytes(0), bufferBytes(0), totalBytes(0), callback(nullptr), userData(nullptr),
      opened(false), suspended(true) {}

zolWinMM::~zolWinMM() {}

int zolWinMM::open(const AudioSpec*, unsigned int, AudioCallback, void*) { return ZOL_ERROR_INVALID; }

int zolWinMM::close() { return ZOL_ERROR_NOT_OPEN; }

void zolWinMM::enterCriticalSection() {}

void zolWinMM::leaveCriticalSection() {}

void zolWinMM::suspend() {}

void zolWinMM::resume() {}
