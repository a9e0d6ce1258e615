#include "hosts/headless/headless_platform.h"

#include "pc/keyboard.h"
#include "pc/timer.h"
#include "hosts/common/speaker_renderer.h"
#include "hosts/common/standard_streams.h"
#include "machine/machine.h"
#include "machine/run_loop.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace kelvaron {
namespace {

// The click: five periods at 4 kHz of emulated time.
constexpr uint64_t CLICK_HALF_PERIOD = APPLE_CYCLES_PER_SECOND / 8000;
constexpr int CLICK_FLIPS = 10;

void put_le(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The flips rendered from one virtual time to another, starting from a silent speaker.
std::vector<int16_t> render_flips(std::vector<uint64_t> flips, uint64_t from, uint64_t to) {
    // A click's flips may reach past the next flips of the program.
    std::sort(flips.begin(), flips.end());
    const auto count =
        static_cast<std::size_t>((to - from) * AUDIO_SAMPLE_RATE / APPLE_CYCLES_PER_SECOND);
    std::vector<float> samples(count);
    SpeakerRenderer renderer;
    renderer.jump_to(static_cast<double>(from));
    renderer.render(samples, static_cast<double>(APPLE_CYCLES_PER_SECOND) / AUDIO_SAMPLE_RATE,
                    flips);
    std::vector<int16_t> pcm(count);
    for (std::size_t i = 0; i < count; ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767));
    return pcm;
}

bool write_wav(const std::vector<int16_t>& pcm, const std::string& path) {
    const auto data_bytes = static_cast<uint32_t>(pcm.size() * 2);
    std::string header = "RIFF";
    put_le(header, 36 + data_bytes, 4);
    header += "WAVEfmt ";
    put_le(header, 16, 4);
    put_le(header, 1, 2); // PCM
    put_le(header, 1, 2); // mono
    put_le(header, AUDIO_SAMPLE_RATE, 4);
    put_le(header, AUDIO_SAMPLE_RATE * 2, 4);
    put_le(header, 2, 2);
    put_le(header, 16, 2);
    header += "data";
    put_le(header, data_bytes, 4);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    for (const int16_t sample : pcm) {
        const auto bits = static_cast<uint16_t>(sample);
        const char bytes[2] = {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
        out.write(bytes, 2);
    }
    // A full disk shows only when the last buffered bytes go out.
    out.close();
    return static_cast<bool>(out);
}

} // namespace

void HeadlessPlatform::write_stdout(std::string_view cp437) {
    stdout_.append(cp437);
    if (echo_) write_process_stdout(cp437);
}

void HeadlessPlatform::write_stderr(std::string_view bytes) {
    stderr_.append(bytes);
    if (echo_) write_process_stderr(bytes);
}

MemoryBlock HeadlessPlatform::reserve_memory(std::size_t bytes) {
    const int index = reservations_++;
    if (failing_reservation_ >= 0 && index >= failing_reservation_) return nullptr;
    return Platform::reserve_memory(bytes);
}

uint64_t HeadlessPlatform::next_tick_virtual() const {
    return timer_tick_cycle(ticks_ + 1);
}

void HeadlessPlatform::fire_due_ticks(Machine& m) {
    const uint64_t now = m.cpu.emulated_cycles + idle_cycles_;
    while (next_tick_virtual() <= now) {
        ++ticks_;
        if (timer_hooked_) timer_tick(m);
    }
}

uint64_t HeadlessPlatform::virtual_now(const Machine& m) const {
    return m.cpu.emulated_cycles + idle_cycles_;
}

void HeadlessPlatform::idle_wait(Machine& m) {
    idle_cycles_ += next_tick_virtual() - virtual_now(m);
    fire_due_ticks(m);
}

void HeadlessPlatform::send_key_byte(Machine& m, uint8_t byte) {
    keyboard_byte(m, byte);
}

uint64_t HeadlessPlatform::end_slice(Machine& m) {
    fire_due_ticks(m);
    const uint64_t next_tick = next_tick_virtual() - idle_cycles_;
    return std::min(next_tick, run_target_ - idle_cycles_);
}

bool HeadlessPlatform::run_should_return(const Machine& m) {
    return virtual_now(m) >= run_target_;
}

std::optional<int> HeadlessPlatform::run_cycles(Machine& m, uint64_t cycles) {
    run_target_ = virtual_now(m) + cycles;
    const std::optional<int> code = run(m);
    if (!code) fire_due_ticks(m);
    return code;
}

std::optional<int> HeadlessPlatform::run_milliseconds(Machine& m, uint64_t milliseconds) {
    return run_cycles(m, milliseconds * APPLE_CYCLES_PER_SECOND / 1000);
}

void HeadlessPlatform::speaker_toggle(uint64_t cycle) {
    if (capturing_audio_) speaker_flips_.push_back(cycle + idle_cycles_);
}

void HeadlessPlatform::speaker_click(uint64_t cycle) {
    if (!capturing_audio_) return;
    for (int i = 0; i < CLICK_FLIPS; ++i)
        speaker_flips_.push_back(cycle + idle_cycles_ +
                                 static_cast<uint64_t>(i) * CLICK_HALF_PERIOD);
}

std::vector<int16_t> HeadlessPlatform::audio_samples(const Machine& m) const {
    return render_flips(speaker_flips_, 0, virtual_now(m));
}

bool HeadlessPlatform::write_audio_wav(const Machine& m, const std::string& path) const {
    return write_wav(audio_samples(m), path);
}

void HeadlessPlatform::mark_audio(const Machine& m) {
    audio_mark_flip_ = speaker_flips_.size();
    audio_mark_time_ = virtual_now(m);
}

std::vector<int16_t> HeadlessPlatform::audio_since_mark(const Machine& m) const {
    const auto first = speaker_flips_.begin() + static_cast<std::ptrdiff_t>(audio_mark_flip_);
    return render_flips({first, speaker_flips_.end()}, audio_mark_time_, virtual_now(m));
}

bool HeadlessPlatform::write_audio_since_mark_wav(const Machine& m, const std::string& path) const {
    return write_wav(audio_since_mark(m), path);
}

void HeadlessPlatform::time_line_restored(Machine& m, const TimerClock& clock) {
    ticks_ = clock.ticks_fired;
    idle_cycles_ = clock.idle_cycles;
    const uint64_t now = virtual_now(m);
    std::erase_if(speaker_flips_, [now](uint64_t flip) { return flip > now; });
    mark_audio(m);
}

} // namespace kelvaron
