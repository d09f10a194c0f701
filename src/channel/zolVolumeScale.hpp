// One volume scaled by another: a channel by its group, a track by its channel. Both run
// 0..64, and 64 leaves the first as it is.
#ifndef ZOL_VOLUME_SCALE_HPP
#define ZOL_VOLUME_SCALE_HPP

inline unsigned int zolScaleVolume(unsigned int volume, unsigned int by) { return (volume * by) >> 6; }

#endif
