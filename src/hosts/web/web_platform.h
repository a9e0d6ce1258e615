// The seam in the browser: the page's clock (performance.now()), the standard streams as
// the module's print and printErr, emscripten's in-memory files through the POSIX services,
// the speaker's flips kept for the page's sound, and the gamepad the page reads.
#pragma once

#include "hosts/common/speaker_renderer.h"
#include "platform/posix_platform.h"

#include <cstdint>
#include <vector>

namespace kelvaron {

class WebPlatform : public PosixPlatform {
  public:
    void write_stdout(std::string_view cp437) override;
    void write_stderr(std::string_view bytes) override;
    int64_t now_ns() override;
    void speaker_toggle(uint64_t time) override;
    void speaker_click(uint64_t time) override;
    bool game_port_probe() override { return gamepad_seen_; }
    GamePortReading game_port_read() override { return gamepad_; }

    // The page's gamepad; one seen before the start makes it the Apple's joystick (option J).
    void set_gamepad(const GamePortReading& reading);

    // The speaker from where the last call ended up to `now` on the machine's clock, at `rate`
    // samples a second of a machine paced at the Apple's speed, at most max_samples of it (the
    // rest is skipped: the page was away). Silent when unpaced, when the clock went back (a
    // loaded state) or when nothing was asked for a while.
    // Returns how many samples audio_samples() holds now.
    int render_audio(uint64_t now, bool paced, int rate, int max_samples);
    const float* audio_samples() const { return samples_.data(); }

  private:
    void restart_audio(uint64_t now);

    bool gamepad_seen_ = false;
    GamePortReading gamepad_;
    SpeakerRenderer renderer_;
    std::vector<uint64_t> flips_;
    std::vector<float> samples_;
};

} // namespace kelvaron
