// libopenmpt on the same song: interpolation filter length 1 (nearest sample) or 2 (linear), no volume
// ramping, the song repeated for ever.
#include <libopenmpt/libopenmpt.h>

#include "music_workload.hpp"

namespace {
void renderLibopenmpt(benchmark::State& state, const MusicWorkload* w) {
    openmpt_module* module = openmpt_module_create_from_memory2(w->image.data(), w->image.size(), nullptr, nullptr,
                                                                nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!module) {
        state.SkipWithError("libopenmpt does not load the module");
        return;
    }
    openmpt_module_set_repeat_count(module, -1);
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, w->linear ? 2 : 1);
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, 0);
    renderMinutes(state, [&](short* out, unsigned int frames) {
        openmpt_module_read_interleaved_stereo(module, static_cast<int32_t>(outputRate), frames, out);
    });
    openmpt_module_destroy(module);
}
} // namespace

void registerLibopenmpt(const MusicWorkload& w) {
    withStatistics(benchmark::RegisterBenchmark(benchmarkName("libopenmpt", w).c_str(), renderLibopenmpt, &w));
}
