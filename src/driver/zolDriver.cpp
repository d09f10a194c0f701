#include "zolDriver.hpp"

zolDriver::zolDriver() {}

zolDriver::~zolDriver() {}

unsigned int zolDriver::deviceMoves() const { return 0; }
