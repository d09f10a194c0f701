// The ProTracker MOD header: 1084 bytes, big-endian words, 31 sample records.
#ifndef ZOL_MOD_FORMAT_HPP
#define ZOL_MOD_FORMAT_HPP

#include <stdint.h>

struct struct_ModSample {
    char name[22];
    uint16_t lengthWords;     // big-endian in the image
    uint8_t finetune;
    uint8_t volume;
    uint16_t loopStartWords;  // big-endian in the image
    uint16_t loopLengthWords; // big-endian in the image; 0 or 1 means no loop
};

struct struct_ModHeader {
    char title[20];
    struct_ModSample samples[31];
    uint8_t songLength;
    uint8_t restartPosition;
    uint8_t orderTable[128];
    char signature[4];
};

static_assert(sizeof(struct_ModSample) == 30, "MOD sample record is 30 bytes");
static_assert(sizeof(struct_ModHeader) == 1084, "MOD header is 1084 bytes");

#endif
