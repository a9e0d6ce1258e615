// The speaker: flips reach the host stamped with the emulated cycle, option S silences them,
// and the renderer turns a square wave into a tone of the same pitch without DC.
#include "host_fixture.h"
#include "hosts/common/speaker_renderer.h"
#include "pc/speaker.h"

#include <cmath>
#include <numeric>

namespace kelvaron::host_test {
namespace {

using Speaker = HostTest;

// Upward zero crossings per second.
double pitch(const std::vector<float>& samples) {
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
    return crossings * static_cast<double>(AUDIO_SAMPLE_RATE) / samples.size();
}

int loudest(HeadlessPlatform& host, Machine& m) {
    int peak = 0;
    for (const int16_t sample : host.audio_samples(virtual_now(m)))
        peak = std::max(peak, std::abs(sample));
    return peak;
}

// Reads and writes of the switch, 500 cycles apart, then a click.
void play(Machine& m) {
    for (int i = 0; i < 100; ++i) {
        m.cpu.emulated_cycles += 500;
        if (i % 2)
            read_byte(m, 0xC030);
        else
            write_byte(m, 0xC03F, 0);
    }
    speaker_click(m);
    m.cpu.emulated_cycles += 5000;
}

TEST_F(Speaker, ReadsAndWritesOfTheSwitchFlipAndOptionSMutesBoth) {
    headless.host.capture_audio();
    play(m());
    EXPECT_GT(loudest(headless.host, m()), 5000);

    test::HeadlessMachine muted;
    muted.host.capture_audio();
    muted.m().settings.start_options |= OPT_MUTE;
    play(muted.m());
    EXPECT_EQ(loudest(muted.host, muted.m()), 0);
}

TEST(SpeakerRenderer, ASquareWaveKeepsItsPitchAndLosesItsDc) {
    // 1 kHz at the Apple's clock: a flip every 510.242 cycles, for one second.
    std::vector<uint64_t> flips;
    for (int i = 0; i < 2000; ++i)
        flips.push_back(static_cast<uint64_t>(i * 510.242));
    std::vector<float> samples(AUDIO_SAMPLE_RATE);
    SpeakerRenderer renderer;
    const std::size_t used = renderer.render(samples, 1020484.0 / AUDIO_SAMPLE_RATE, flips);
    EXPECT_EQ(used, flips.size());
    const std::vector<float> tone(samples.begin() + 4800, samples.end());
    EXPECT_NEAR(pitch(tone), 1000, 10);
    const double mean = std::accumulate(tone.begin(), tone.end(), 0.0) / tone.size();
    EXPECT_NEAR(mean, 0, 0.01);
    for (const float s : samples)
        ASSERT_LE(std::abs(s), 1.0f);
}

TEST(SpeakerRenderer, ALineLeftHighFadesToSilence) {
    const std::vector<uint64_t> flips = {100};
    std::vector<float> samples(AUDIO_SAMPLE_RATE / 2);
    SpeakerRenderer renderer;
    renderer.render(samples, 1020484.0 / AUDIO_SAMPLE_RATE, flips);
    EXPECT_GT(samples[6], 0.1f);
    EXPECT_LT(std::abs(samples.back()), 0.001f);
}

} // namespace
} // namespace kelvaron::host_test
