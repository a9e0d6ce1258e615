/*
 * Records what the machine sends out instead of playing or showing it, with an optional echo of
 * the text streams. Speaker flips are kept as cycle stamps, and sound is made from them only on
 * request, by running them through a fresh SpeakerRenderer. A mark splits the recording, so that
 * audio can be rendered from a later moment than the start.
 */
#include "hosts/headless/headless_platform.h"

#include "hosts/common/speaker_renderer.h"
#include "hosts/common/standard_streams.h"
#include "machine/emulator.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace kelvaron {
namespace {

// The click: five periods at 4 kHz of emulated time.
constexpr uint64_t CLICK_HALF_PERIOD = APPLE_CYCLES_PER_SECOND / 8000;
// An even count, so a click leaves the speaker at the level it found.
constexpr int CLICK_FLIPS = 10;

// Lowest byte first, as WAV wants its numbers: 0x1234 in two bytes goes out as 34 12.
void put_le(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The flips rendered from one virtual time to another, starting from a silent speaker.
std::vector<int16_t> render_flips(std::vector<uint64_t> flips, uint64_t from, uint64_t to) {
    // A click's flips may reach past the next flips of the program.
    std::sort(flips.begin(), flips.end());
    // Multiplies before dividing to keep precision, and drops a last partial sample. The times are
    // unsigned, so to must not lie before from.
    const auto count =
        static_cast<std::size_t>((to - from) * AUDIO_SAMPLE_RATE / APPLE_CYCLES_PER_SECOND);
    std::vector<float> samples(count);
    SpeakerRenderer renderer;
    renderer.jump_to(static_cast<double>(from));
    renderer.render(samples, static_cast<double>(APPLE_CYCLES_PER_SECOND) / AUDIO_SAMPLE_RATE,
                    flips);
    std::vector<int16_t> pcm(count);
    // Clamping comes before the scaling, so the result stays within -32767 to 32767 and fits 16
    // bits.
    for (std::size_t i = 0; i < count; ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767));
    return pcm;
}

bool write_wav(const std::vector<int16_t>& pcm, const std::string& path) {
    const auto data_bytes = static_cast<uint32_t>(pcm.size() * 2);
    std::string header = "RIFF";
    // The RIFF size leaves out its own 8 bytes of the 44-byte header: 100 samples make 200 data
    // bytes and a size of 236.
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
    // Refused requests count too. With failing_reservation_ at 2, the reservations 0 and 1 go
    // through and all later ones fail; a negative value turns this off.
    const int index = reservations_++;
    if (failing_reservation_ >= 0 && index >= failing_reservation_) return nullptr;
    return PosixPlatform::reserve_memory(bytes);
}

void HeadlessPlatform::speaker_toggle(uint64_t cycle) {
    if (capturing_audio_) speaker_flips_.push_back(cycle);
}

// Stores the whole click at once, with stamps ahead of the present, so speaker_flips_ isn't always
// in ascending order.
void HeadlessPlatform::speaker_click(uint64_t cycle) {
    if (!capturing_audio_) return;
    for (int i = 0; i < CLICK_FLIPS; ++i)
        speaker_flips_.push_back(cycle + static_cast<uint64_t>(i) * CLICK_HALF_PERIOD);
}

std::vector<int16_t> HeadlessPlatform::audio_samples(uint64_t now) const {
    return render_flips(speaker_flips_, 0, now);
}

bool HeadlessPlatform::write_audio_wav(uint64_t now, const std::string& path) const {
    return write_wav(audio_samples(now), path);
}

void HeadlessPlatform::mark_audio(uint64_t now) {
    audio_mark_flip_ = speaker_flips_.size();
    audio_mark_time_ = now;
}

// Picks flips by their place in the list, not by their time: a click recorded before the mark is
// left out even where its last flips fall after it.
std::vector<int16_t> HeadlessPlatform::audio_since_mark(uint64_t now) const {
    const auto first = speaker_flips_.begin() + static_cast<std::ptrdiff_t>(audio_mark_flip_);
    return render_flips({first, speaker_flips_.end()}, audio_mark_time_, now);
}

bool HeadlessPlatform::write_audio_since_mark_wav(uint64_t now, const std::string& path) const {
    return write_wav(audio_since_mark(now), path);
}

void HeadlessPlatform::time_line_restored(uint64_t now) {
    // The erasing has to come before the mark, which stores the list's size; the other way round
    // the index could point past the end. A flip exactly at now stays.
    std::erase_if(speaker_flips_, [now](uint64_t flip) { return flip > now; });
    mark_audio(now);
}

} // namespace kelvaron
