#include "hosts/sdl/sdl_audio.h"

#include <algorithm>
#include <cmath>

namespace kelvaron {
namespace {

// 10 ms per callback; also what the dummy and disk drivers of SDL wait between callbacks, so
// they keep time with the emulation too.
constexpr int BUFFER_SAMPLES = 480;
// How far the sound trails the emulation: the slice length and the callback's jitter fit in
// it, and with the device buffer it stays under 50 ms.
constexpr double LATENCY_SECONDS = 0.025;
// A cursor further than this from where it should be is set anew (start, stall, new speed).
constexpr double RESYNC_SECONDS = 0.1;
// The small rate correction that keeps the audio clock on the emulation's.
// 20 ms off gives the largest correction, 0.5 %: a few cents, never heard as a pitch change.
constexpr double MAX_RATE_CORRECTION = 0.005;
constexpr double CORRECTION_PER_SECOND = MAX_RATE_CORRECTION / 0.02;
constexpr double ERROR_SMOOTHING = 0.05;
// The click: five periods at 4 kHz, then a short silence.
constexpr int CLICK_HALF_PERIOD = AUDIO_SAMPLE_RATE / 8000;
constexpr int CLICK_SOUND = 10 * CLICK_HALF_PERIOD;
constexpr int CLICK_LENGTH = CLICK_SOUND + 24;
constexpr float CLICK_LEVEL = 0.25f;
constexpr int MAX_PENDING_CLICKS = 4;

} // namespace

SdlAudio::SdlAudio() {
    due_flips_.reserve(RING_SIZE);
}

SdlAudio::~SdlAudio() {
    close();
}

bool SdlAudio::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error_ = SDL_GetError();
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = AUDIO_SAMPLE_RATE;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = BUFFER_SAMPLES;
    wanted.callback = &SdlAudio::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        error_ = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudio::close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::toggle(uint64_t cycle) {
    const std::size_t head = ring_head_.load(std::memory_order_relaxed);
    if (head - ring_tail_.load(std::memory_order_acquire) >= RING_SIZE) return; // full: dropped
    ring_[head % RING_SIZE] = cycle;
    ring_head_.store(head + 1, std::memory_order_release);
}

void SdlAudio::click() {
    if (pending_clicks_.load(std::memory_order_relaxed) < MAX_PENDING_CLICKS)
        pending_clicks_.fetch_add(1, std::memory_order_relaxed);
}

void SdlAudio::publish(uint64_t cycles, double cycles_per_second) {
    cycles_per_second_.store(cycles_per_second, std::memory_order_relaxed);
    published_cycles_.store(cycles, std::memory_order_release);
}

void SdlAudio::callback(void* self, Uint8* stream, int bytes) {
    auto* audio = static_cast<SdlAudio*>(self);
    const int count = bytes / static_cast<int>(sizeof(float));
    auto* out = reinterpret_cast<float*>(stream);
    audio->fill(out, count);
    audio->mix_clicks(out, count);
}

void SdlAudio::drop_flips_before(double cycle) {
    std::size_t tail = ring_tail_.load(std::memory_order_relaxed);
    const std::size_t head = ring_head_.load(std::memory_order_acquire);
    while (tail != head && static_cast<double>(ring_[tail % RING_SIZE]) < cycle)
        ++tail;
    ring_tail_.store(tail, std::memory_order_release);
}

void SdlAudio::fill(float* out, int count) {
    if (restart_.exchange(false, std::memory_order_acq_rel)) {
        ring_tail_.store(ring_head_.load(std::memory_order_acquire), std::memory_order_release);
        // Forces the resynchronisation below.
        playing_rate_ = 0;
    }
    const uint64_t published = published_cycles_.load(std::memory_order_acquire);
    const double rate = cycles_per_second_.load(std::memory_order_relaxed);
    if (rate <= 0) {
        drop_flips_before(static_cast<double>(published) + 1);
        std::fill(out, out + count, 0.0f);
        playing_rate_ = 0;
        return;
    }
    const double wanted_start = static_cast<double>(published) - rate * LATENCY_SECONDS;
    const double error = wanted_start - renderer_.cursor();
    if (rate != playing_rate_ || std::abs(error) > rate * RESYNC_SECONDS) {
        playing_rate_ = rate;
        renderer_.jump_to(wanted_start);
        drop_flips_before(wanted_start);
        smoothed_error_ = 0;
    }
    // The slices make the published count jump by a few ms; the average does not.
    smoothed_error_ += (error / rate - smoothed_error_) * ERROR_SMOOTHING;
    const double correction = std::clamp(smoothed_error_ * CORRECTION_PER_SECOND,
                                         -MAX_RATE_CORRECTION, MAX_RATE_CORRECTION);
    double cycles_per_sample = rate / AUDIO_SAMPLE_RATE * (1 + correction);
    const double end = renderer_.cursor() + cycles_per_sample * count;
    if (end > static_cast<double>(published)) {
        // The emulation has not run this far yet: hold the line where it is.
        underruns_.fetch_add(1, std::memory_order_relaxed);
        cycles_per_sample =
            std::max(0.0, (static_cast<double>(published) - renderer_.cursor()) / count);
    }
    const double render_end = renderer_.cursor() + cycles_per_sample * count;
    due_flips_.clear();
    std::size_t tail = ring_tail_.load(std::memory_order_relaxed);
    const std::size_t head = ring_head_.load(std::memory_order_acquire);
    while (tail != head && static_cast<double>(ring_[tail % RING_SIZE]) < render_end)
        due_flips_.push_back(ring_[tail++ % RING_SIZE]);
    ring_tail_.store(tail, std::memory_order_release);
    renderer_.render(std::span<float>(out, static_cast<std::size_t>(count)), cycles_per_sample,
                     due_flips_);
}

void SdlAudio::mix_clicks(float* out, int count) {
    for (int i = 0; i < count; ++i) {
        if (click_position_ < 0) {
            if (pending_clicks_.load(std::memory_order_relaxed) == 0) return;
            pending_clicks_.fetch_sub(1, std::memory_order_relaxed);
            click_position_ = 0;
        }
        if (click_position_ < CLICK_SOUND)
            out[i] += (click_position_ / CLICK_HALF_PERIOD) % 2 ? -CLICK_LEVEL : CLICK_LEVEL;
        if (++click_position_ == CLICK_LENGTH) click_position_ = -1;
    }
}

} // namespace kelvaron
