// Where a sink device may play, best first: the device the host asked for, then what stands
// in for it. The device moves down the list when its sink fails and back up when a better
// one appears. Every call comes from the sink device's own thread.
#ifndef ZOL_PLATFORM_LINUX_SINK_CHOICES_HPP
#define ZOL_PLATFORM_LINUX_SINK_CHOICES_HPP

class zolWaveSink;

// The rank of the null device: below every sink.
const unsigned int zolNullDeviceRank = 0xFFFFu;

class zolSinkChoices {
public:
    virtual ~zolSinkChoices() {}
    // The first choice ranked above `below` (0 is the best) that opens, its rank in *rank;
    // null when none of them opens.
    virtual zolWaveSink* openAbove(unsigned int below, unsigned int* rank) = 0;
    // A descriptor that turns readable when a device may have appeared (-1: none is watched).
    virtual int arrivals() const = 0;
    // Empties the arrivals descriptor; true when what arrived may be a device worth a try.
    virtual bool takeArrivals() = 0;
};

#endif
