#include "status.hpp"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>

namespace {

const int meterWidth = 16;

void formatMeter(char* out, unsigned int peak) {
    // The bar spans -48 dB to 0 dB, so quiet sounds still show.
    const double db = peakDecibels(peak);
    int filled = static_cast<int>((db + 48.0) / 48.0 * meterWidth + 0.5);
    if (filled < 0) filled = 0;
    if (filled > meterWidth) filled = meterWidth;
    for (int i = 0; i < meterWidth; ++i) out[i] = i < filled ? '#' : '-';
    out[meterWidth] = '\0';
}

} // namespace

double peakDecibels(unsigned int peak) {
    if (peak == 0) return -99.0;
    const double db = 20.0 * log10(peak / 32768.0);
    return db < -99.0 ? -99.0 : db;
}

StatusLine::StatusLine(bool terminal) : onTerminal(terminal) {}

void StatusLine::clear() {
    if (drawn) fputs("\r\033[K", stdout);
    drawn = false;
}

void StatusLine::update(double elapsed, double total, unsigned int soundsPlaying, unsigned int musicsPlaying,
                        unsigned int outputChannels, const unsigned int peaks[2], int latencyMs) {
    if (!onTerminal) return;
    char totalText[32];
    if (total < 0) snprintf(totalText, sizeof totalText, "--");
    else snprintf(totalText, sizeof totalText, "%.1f", total);
    // Music channels play silently, so they are counted apart.
    char playingText[48];
    if (musicsPlaying) snprintf(playingText, sizeof playingText, "%u playing (+%u music)", soundsPlaying, musicsPlaying);
    else snprintf(playingText, sizeof playingText, "%u playing", soundsPlaying);
    char left[meterWidth + 1];
    char right[meterWidth + 1];
    formatMeter(left, peaks[0]);
    clear();
    if (outputChannels == 2) {
        formatMeter(right, peaks[1]);
        printf("%7.1f / %s s  %s  L %s  R %s  latency %d ms", elapsed, totalText, playingText, left, right,
               latencyMs);
    } else {
        printf("%7.1f / %s s  %s  %s  latency %d ms", elapsed, totalText, playingText, left, latencyMs);
    }
    drawn = true;
    fflush(stdout);
}

void StatusLine::message(const char* format, ...) {
    clear();
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    fputc('\n', stdout);
    fflush(stdout);
}

void StatusLine::finish() {
    if (drawn) fputc('\n', stdout);
    drawn = false;
    fflush(stdout);
}
