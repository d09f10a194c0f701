// What zolplay prints while it plays: one status line redrawn in place on a terminal,
// plain event lines otherwise.
#ifndef ZOLPLAY_STATUS_HPP
#define ZOLPLAY_STATUS_HPP

class StatusLine {
public:
    explicit StatusLine(bool terminal);
    bool terminal() const { return onTerminal; }

    // Redraws the status line (terminal only); total < 0 means no end is known; latencyMs is
    // the output latency in force.
    void update(double elapsed, double total, unsigned int soundsPlaying, unsigned int musicsPlaying,
                unsigned int outputChannels, const unsigned int peaks[2], int latencyMs);
    // Prints one event line; on a terminal the status line is redrawn below it next time.
    void message(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Leaves the status line as it stands and moves to a fresh line.
    void finish();

private:
    void clear();

    bool onTerminal;
    bool drawn = false;
};

// A peak on the 16-bit scale as dB below full scale; -99 for silence.
double peakDecibels(unsigned int peak);

#endif
