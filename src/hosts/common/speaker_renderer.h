// Turns the flips of the Apple's one-bit speaker, stamped in emulated cycles, into audio
// samples: each sample is the average level over its span of cycles (a box filter, so a flip
// inside a sample gives an in-between value instead of aliasing hard), and a one-pole
// high-pass removes the DC, so a speaker left high fades to silence as a real cone does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvaron {

constexpr int AUDIO_SAMPLE_RATE = 48000;

class SpeakerRenderer {
  public:
    // Renders out.size() samples of cycles_per_sample cycles each from the cursor on,
    // consuming the toggles (ascending) that fall before the end; toggles already behind the
    // cursor flip the level at once. Returns how many toggles were consumed.
    std::size_t render(std::span<float> out, double cycles_per_sample,
                       std::span<const uint64_t> toggles);

    double cursor() const { return cursor_; }
    // Moves the cursor without producing sound (start, resynchronisation).
    void jump_to(double cursor) { cursor_ = cursor; }

  private:
    double cursor_ = 0;
    float level_ = -1;
    float previous_input_ = -1;
    float previous_output_ = 0;
};

} // namespace kelvaron
