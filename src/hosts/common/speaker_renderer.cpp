#include "hosts/common/speaker_renderer.h"

namespace kelvaron {
namespace {

// About 20 Hz at 48 kHz: below anything the Apple plays on purpose.
constexpr float DC_POLE = 0.9974f;
// Leaves headroom for the overshoot of the high-pass on a step.
constexpr float GAIN = 0.35f;

} // namespace

std::size_t SpeakerRenderer::render(std::span<float> out, double cycles_per_sample,
                                    std::span<const uint64_t> toggles) {
    std::size_t used = 0;
    for (float& sample : out) {
        const double end = cursor_ + cycles_per_sample;
        double at = cursor_;
        double sum = 0;
        while (used < toggles.size() && static_cast<double>(toggles[used]) < end) {
            const double when = static_cast<double>(toggles[used]);
            if (when > at) {
                sum += level_ * (when - at);
                at = when;
            }
            level_ = -level_;
            ++used;
        }
        sum += level_ * (end - at);
        cursor_ = end;
        // A sample of no cycles (the emulation has not run on) holds the level.
        const float input =
            cycles_per_sample > 0 ? static_cast<float>(sum / cycles_per_sample) : level_;
        previous_output_ = input - previous_input_ + DC_POLE * previous_output_;
        previous_input_ = input;
        sample = previous_output_ * GAIN;
    }
    return used;
}

} // namespace kelvaron
