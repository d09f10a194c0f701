// The mixer's unit of work.
#ifndef ZOL_MIX_SUB_BLOCK_HPP
#define ZOL_MIX_SUB_BLOCK_HPP

// Host threads may change a channel's settings at any moment; the mixer reads them at the start
// of each sub-block of this many frames.
constexpr unsigned int zolMixSubBlockFrames = 256;

#endif
