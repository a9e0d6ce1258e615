// The deterministic host: a virtual clock driven by emulated cycles, captured streams, adapter
// memory, speaker flips and keyboard lamps, and reservations that can be made to fail. Tests and
// kelvaron-headless run the whole machine on it.
#pragma once

#include "machine/clock.h"
#include "platform/platform.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvaron {

class HeadlessPlatform : public Platform {
  public:
    // echo: also write the captured streams to the process's own standard streams.
    explicit HeadlessPlatform(bool echo = false) : echo_(echo) {}

    void write_stdout(std::string_view cp437) override;
    void write_stderr(std::string_view bytes) override;
    MemoryBlock reserve_memory(std::size_t bytes) override;
    void hook_timer(Machine&) override { timer_hooked_ = true; }
    void unhook_timer() override { timer_hooked_ = false; }
    void idle_wait(Machine& m) override;
    uint64_t end_slice(Machine& m) override;
    bool run_should_return(const Machine& m) override;
    void set_keyboard_leds(uint8_t mask) override { keyboard_leds_ = mask; }
    void speaker_toggle(uint64_t cycle) override;
    void speaker_click(uint64_t cycle) override;
    SerialDevice* serial_device() override { return serial_.get(); }
    void set_serial_device(std::unique_ptr<SerialDevice> device) { serial_ = std::move(device); }
    TimerClock timer_clock(const Machine&) const override { return {ticks_, idle_cycles_}; }
    // The virtual clock of the state, and the captured speaker cut back to the loaded moment
    // (what came later belonged to the time line the state replaced); marks the audio there.
    void time_line_restored(Machine& m, const TimerClock& clock) override;

    // Lets the given emulated time pass on the virtual clock, timer ticks included: the
    // processor runs, or a panel waits for keys. Returns the exit code when the machine quit
    // meanwhile.
    std::optional<int> run_cycles(Machine& m, uint64_t cycles);
    std::optional<int> run_milliseconds(Machine& m, uint64_t milliseconds);

    // A key byte from the script, to the keyboard at once.
    void send_key_byte(Machine& m, uint8_t byte);

    // The reservation with this index (0 = the first) and all after it fail.
    void fail_reservations_from(int index) { failing_reservation_ = index; }

    const std::string& captured_stdout() const { return stdout_; }
    const std::string& captured_stderr() const { return stderr_; }
    uint64_t timer_ticks() const { return ticks_; }
    uint8_t keyboard_leds() const { return keyboard_leds_; }

    // Keeps the speaker's flips from now on, for audio_samples.
    void capture_audio() { capturing_audio_ = true; }
    // The captured speaker from the start of the virtual clock to now: 16-bit mono at
    // AUDIO_SAMPLE_RATE, in emulated time.
    std::vector<int16_t> audio_samples(const Machine& m) const;
    // The same as a WAV file; false when it cannot be written.
    bool write_audio_wav(const Machine& m, const std::string& path) const;
    // Marks the present moment: audio_since_mark renders the speaker from here on, from the
    // flips captured after it (a state saved or loaded marks it).
    void mark_audio(const Machine& m);
    std::vector<int16_t> audio_since_mark(const Machine& m) const;
    bool write_audio_since_mark_wav(const Machine& m, const std::string& path) const;

  private:
    uint64_t next_tick_virtual() const;
    // Fires every tick whose time has come on the virtual clock.
    void fire_due_ticks(Machine& m);
    uint64_t virtual_now(const Machine& m) const;

    bool echo_;
    bool timer_hooked_ = false;
    std::string stdout_;
    std::string stderr_;
    int reservations_ = 0;
    int failing_reservation_ = -1;
    uint64_t ticks_ = 0;
    // Virtual time that passed while the processor stood still.
    uint64_t idle_cycles_ = 0;
    // Virtual time at which run() is to return.
    uint64_t run_target_ = 0;
    uint8_t keyboard_leds_ = 0;
    bool capturing_audio_ = false;
    // Virtual time of every speaker flip, clicks included, in the order they came.
    std::vector<uint64_t> speaker_flips_;
    std::unique_ptr<SerialDevice> serial_;
    std::size_t audio_mark_flip_ = 0;
    uint64_t audio_mark_time_ = 0;
};

} // namespace kelvaron
