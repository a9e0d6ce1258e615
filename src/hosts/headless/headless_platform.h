// The deterministic host: captured streams, keyboard lamps, speaker flips and reservations
// that can be made to fail. The machine runs on its own virtual clock (emulated cycles), so
// the same input gives the same bytes every time. Tests and kelvaron-headless run on it.
#pragma once

#include "hosts/common/quit_signals.h"
#include "platform/posix_platform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvaron {

class HeadlessPlatform : public PosixPlatform {
  public:
    // echo: also write the captured streams to the process's own standard streams.
    explicit HeadlessPlatform(bool echo = false) : echo_(echo) {}

    void write_stdout(std::string_view cp437) override;
    void write_stderr(std::string_view bytes) override;
    MemoryBlock reserve_memory(std::size_t bytes) override;
    void set_keyboard_leds(uint8_t mask) override { keyboard_leds_ = mask; }
    void speaker_toggle(uint64_t cycle) override;
    bool quit_requested() override { return take_quit_signal(); }
    void speaker_click(uint64_t cycle) override;
    SerialDevice* serial_device() override { return serial_.get(); }
    void set_serial_device(std::unique_ptr<SerialDevice> device) { serial_ = std::move(device); }

    // The reservation with this index (0 = the first) and all after it fail.
    void fail_reservations_from(int index) { failing_reservation_ = index; }

    const std::string& captured_stdout() const { return stdout_; }
    const std::string& captured_stderr() const { return stderr_; }
    uint8_t keyboard_leds() const { return keyboard_leds_; }

    // Keeps the speaker's flips from now on, for the audio below. `now` is the machine's
    // clock (Emulator::virtual_cycles()).
    void capture_audio() { capturing_audio_ = true; }
    // The captured speaker from the start of the clock to now: 16-bit mono at
    // AUDIO_SAMPLE_RATE, in emulated time.
    std::vector<int16_t> audio_samples(uint64_t now) const;
    // The same as a WAV file; false when it cannot be written.
    bool write_audio_wav(uint64_t now, const std::string& path) const;
    // Marks the present moment: audio_since_mark renders the speaker from here on, from the
    // flips captured after it (a state saved or loaded marks it).
    void mark_audio(uint64_t now);
    std::vector<int16_t> audio_since_mark(uint64_t now) const;
    bool write_audio_since_mark_wav(uint64_t now, const std::string& path) const;
    // A loaded state has moved the clock to now: the flips after it belonged to the time line
    // the state replaced.
    void time_line_restored(uint64_t now);

  private:
    bool echo_;
    std::string stdout_;
    std::string stderr_;
    int reservations_ = 0;
    int failing_reservation_ = -1;
    uint8_t keyboard_leds_ = 0;
    bool capturing_audio_ = false;
    // Machine time of every speaker flip, clicks included, in the order they came.
    std::vector<uint64_t> speaker_flips_;
    std::unique_ptr<SerialDevice> serial_;
    std::size_t audio_mark_flip_ = 0;
    uint64_t audio_mark_time_ = 0;
};

} // namespace kelvaron
