/* What a speaker reports when a playback ends; shared by the C and the C++ interface. */
#ifndef ZOL_EVENT_H
#define ZOL_EVENT_H

#include "zolConstants.h"

#ifdef __cplusplus
class zolSound;
class zolMusic;
#  define ZOL_EVENT_ASSET(type) const type*
#else
struct zolSound;
struct zolMusic;
#  define ZOL_EVENT_ASSET(type) const struct type*
#endif

/* One ended playback. reason is one of the ZOL_EVENT_* values of zolConstants.h; dropped
 * counts the events that were lost just before this one because the queue was full. */
typedef struct zolEvent {
    int channel;              /* global channel number */
    unsigned int playbackId;  /* as the channel's playbackId() reported while it played */
    unsigned int reason;
    unsigned int dropped;
    ZOL_EVENT_ASSET(zolSound) sound; /* the sound of a sound channel, else NULL */
    ZOL_EVENT_ASSET(zolMusic) music; /* the module of a music channel, else NULL */
} zolEvent;

#undef ZOL_EVENT_ASSET

#endif
