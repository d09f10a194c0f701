// Records of the WAVE format's fmt chunk and the MS-ADPCM decoder state.
#ifndef ZOL_WAVE_FORMAT_HPP
#define ZOL_WAVE_FORMAT_HPP

#include <stdint.h>

// The fmt chunk body, field for field as it lies in the file (little-endian on disk;
// the loaders decode it byte by byte into this record).
struct struct_WaveHeader {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
    uint16_t wSamplesPerBlock; // MS-ADPCM: frames per block, the two header frames included
    uint16_t wNumCoef;         // MS-ADPCM: must be 7
    int16_t aCoef[7][2];       // iCoef1, iCoef2
};

// The MS-ADPCM fields that init_MSADPCM keeps, without cbSize.
struct struct_ADPCMFormat {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t wSamplesPerBlock;
    uint16_t wNumCoef;
    int16_t aCoef[7][2];
};

struct struct_decodestate_MSADPCM {
    uint8_t predictor; // index of the coefficient pair for the current block
    uint16_t delta;    // step size
    int16_t sample1;   // most recent sample
    int16_t sample2;   // the one before
};

#endif
