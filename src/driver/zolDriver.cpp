#include "zolDriver.hpp"

zolDriver::zolDriver() {}

zolDriver::~zolDriver() {}
