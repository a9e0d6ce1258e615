// The speaker on the desktop: the emulation thread pushes the emulated cycle of every flip
// into a lock-free ring and publishes, at the end of every slice, how far it has run and at
// what pace; SDL's audio thread turns the flips into 48 kHz samples a fixed latency behind
// the emulation (box-filtered, DC removed) and mixes in the emulator's own clicks. Unpaced,
// the speaker is silent: its flips would be hundreds of times too fast to mean anything.
#pragma once

#include "hosts/common/speaker_renderer.h"

#include <SDL.h>
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvaron {

class SdlAudio {
  public:
    SdlAudio();
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the default output; false, with SDL's reason in error(), when there is none.
    bool open();
    void close();
    bool is_open() const { return device_ != 0; }
    const std::string& error() const { return error_; }

    // Emulation thread.
    void toggle(uint64_t cycle);
    void click();
    // cycles_per_second 0: unpaced, silent.
    void publish(uint64_t cycles, double cycles_per_second);
    // A loaded state has replaced the emulated clock: the flips still queued belong to the time
    // line before, and the sound starts afresh at the next published count.
    void restart_time_line() { restart_.store(true, std::memory_order_release); }

    uint64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }

  private:
    static void callback(void* self, Uint8* stream, int bytes);
    void fill(float* out, int count);
    void drop_flips_before(double cycle);
    void mix_clicks(float* out, int count);

    static constexpr std::size_t RING_SIZE = 1 << 16;
    std::array<uint64_t, RING_SIZE> ring_{};
    std::atomic<std::size_t> ring_head_{0}; // written by the emulation thread
    std::atomic<std::size_t> ring_tail_{0}; // written by the audio thread

    std::atomic<uint64_t> published_cycles_{0};
    std::atomic<double> cycles_per_second_{0};
    std::atomic<int> pending_clicks_{0};
    std::atomic<bool> restart_{false};
    std::atomic<uint64_t> underruns_{0};

    // Audio thread only.
    SpeakerRenderer renderer_;
    std::vector<uint64_t> due_flips_;
    double playing_rate_ = 0;
    double smoothed_error_ = 0; // seconds the cursor lags where it should be
    int click_position_ = -1;

    SDL_AudioDeviceID device_ = 0;
    std::string error_;
};

} // namespace kelvaron
