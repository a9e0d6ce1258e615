// The demo's musical scale as the speaker plays it: eight notes of a quarter second each,
// C4 to C5, measured in the headless host's WAV recording.
#include "firmware/firmware_fixture.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace kelvaron::test {
namespace {

constexpr int SAMPLE_RATE = 48000;

// The 16-bit mono samples of a WAV file's data chunk.
std::vector<int16_t> wav_samples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            std::vector<int16_t> samples(std::min<std::size_t>(size, bytes.size() - at - 8) / 2);
            std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
            return samples;
        }
        at += 8 + size;
    }
    return {};
}

// Frequency of the samples [first, last) from the spacing of their rising zero crossings.
double frequency(const std::vector<int16_t>& samples, std::size_t first, std::size_t last) {
    std::vector<std::size_t> rising;
    for (std::size_t i = first + 1; i < last; ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0) rising.push_back(i);
    if (rising.size() < 2) return 0;
    return (rising.size() - 1) * double(SAMPLE_RATE) / double(rising.back() - rising.front());
}

class Sound : public FirmwareFolder {};

TEST_F(Sound, TheScalePlaysEightNotesAtTheirPitches) {
    insert_demo_disk();
    run_script(boot_demo_script() + "type 6\nwait 2500\n", {"--audio", "scale.wav"});
    const std::vector<int16_t> samples = wav_samples("scale.wav");
    ASSERT_FALSE(samples.empty());
    // The scale is the last sound of the recording; it lasts two seconds.
    std::size_t end = samples.size();
    while (end > 0 && std::abs(samples[end - 1]) < 1000)
        --end;
    ASSERT_GT(end, std::size_t(2 * SAMPLE_RATE));
    const std::size_t start = end - 2 * SAMPLE_RATE;
    const double notes[] = {261.63, 293.66, 329.63, 349.23, 392.00, 440.00, 493.88, 523.25};
    for (int note = 0; note < 8; ++note) {
        const std::size_t first = start + SAMPLE_RATE * (note * 250 + 30) / 1000;
        const double heard = frequency(samples, first, first + SAMPLE_RATE * 190 / 1000);
        EXPECT_NEAR(heard, notes[note], notes[note] * 0.02) << "note " << note;
    }
}

} // namespace
} // namespace kelvaron::test
