// Playing the loaded tracks on a speaker: live through an output device, or rendered
// into a WAVE file as fast as the CPU allows.
#ifndef ZOLPLAY_SESSION_HPP
#define ZOLPLAY_SESSION_HPP

#include <vector>

#include "assets.hpp"
#include "options.hpp"

// Returns the process exit status: 0, 1 on a failure (already reported), 130 when interrupted.
int runSession(const PlayOptions& options, std::vector<Track>& tracks);

#endif
