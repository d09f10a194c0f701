// libxmp on the same song: its own player and mixer, nearest-sample or linear interpolation, DSP off.
#include <xmp.h>

#include "music_workload.hpp"

namespace {
void renderLibxmp(benchmark::State& state, const MusicWorkload* w) {
    xmp_context context = xmp_create_context();
    if (xmp_load_module_from_memory(context, w->image.data(), static_cast<long>(w->image.size())) != 0 ||
        xmp_start_player(context, static_cast<int>(outputRate), 0) != 0) {
        state.SkipWithError("libxmp does not load the module");
        xmp_free_context(context);
        return;
    }
    xmp_set_player(context, XMP_PLAYER_INTERP, w->linear ? XMP_INTERP_LINEAR : XMP_INTERP_NEAREST);
    xmp_set_player(context, XMP_PLAYER_DSP, 0);
    renderMinutes(state, [&](short* out, unsigned int frames) {
        xmp_play_buffer(context, out, static_cast<int>(frames * 4), 0); // 0: loop the song for ever
    });
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
}
} // namespace

void registerLibxmp(const MusicWorkload& w) {
    withStatistics(benchmark::RegisterBenchmark(benchmarkName("libxmp", w).c_str(), renderLibxmp, &w));
}
