/*
 * Carries the machine's text, clock and sound to the page. Speaker flips queue up under their
 * cycle times until the page asks for sound; each request renders the stretch from the renderer's
 * cursor to now and removes the flips it used. When that stretch cannot be played, the cursor
 * jumps to now and the queue is emptied, so old flips never sound late.
 */
#include "hosts/web/web_platform.h"

#include "machine/emulator.h"
#include "platform/cp437.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <emscripten.h>

namespace kelvaron {
namespace {

// The emulator's own click: five periods at 4 kHz.
constexpr uint64_t CLICK_HALF_PERIOD = APPLE_CYCLES_PER_SECOND / 8000;
// Two flips make a period, so ten give the five periods.
constexpr int CLICK_FLIPS = 10;
// Flips kept while the page asks for no sound (node, a page that never started it): about a
// second of the busiest music.
constexpr std::size_t MAX_FLIPS = 1 << 16;

} // namespace

void WebPlatform::write_stdout(std::string_view cp437) {
    const std::string text = cp437_to_utf8(cp437);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void WebPlatform::write_stderr(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

int64_t WebPlatform::now_ns() {
    return static_cast<int64_t>(emscripten_get_now() * 1e6);
}

void WebPlatform::speaker_toggle(uint64_t time) {
    // A full queue is dropped whole before the new flip goes in, which bounds its size.
    if (flips_.size() >= MAX_FLIPS) flips_.clear();
    flips_.push_back(time);
}

void WebPlatform::speaker_click(uint64_t time) {
    for (int i = 0; i < CLICK_FLIPS; ++i)
        speaker_toggle(time + static_cast<uint64_t>(i) * CLICK_HALF_PERIOD);
}

void WebPlatform::set_gamepad(const GamePortReading& reading) {
    gamepad_seen_ = true;
    gamepad_ = reading;
}

void WebPlatform::restart_audio(uint64_t now) {
    renderer_.jump_to(static_cast<double>(now));
    flips_.clear();
}

int WebPlatform::render_audio(uint64_t now, bool paced, int rate, int max_samples) {
    samples_.clear();
    const double cycles_per_sample = static_cast<double>(APPLE_CYCLES_PER_SECOND) / rate;
    const double cursor = renderer_.cursor();
    // How many samples the elapsed cycles are worth at this rate.
    const double due = (static_cast<double>(now) - cursor) / cycles_per_sample;
    if (!paced || due < 0 || due > max_samples) {
        restart_audio(now);
        return 0;
    }
    // Only whole samples are rendered: 735.6 due gives 735.
    samples_.resize(static_cast<std::size_t>(std::floor(due)));
    const std::size_t used = renderer_.render(samples_, cycles_per_sample, flips_);
    flips_.erase(flips_.begin(), flips_.begin() + static_cast<std::ptrdiff_t>(used));
    return static_cast<int>(samples_.size());
}

} // namespace kelvaron
