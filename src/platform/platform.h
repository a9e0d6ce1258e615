// The platform seam: every operation the machine needs of its host, and nothing else. The
// core calls only these; the SDL host and the headless host implement them.
#pragma once

#include "bus/bus_state.h"
#include "platform/serial_device.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaron {

struct Frame;
struct Machine;

// Thrown by terminate() (a fatal start-up error, the usage text) so that the program, or a
// test, regains control with the exit code after the orderly shutdown has run.
struct ProgramExit {
    int code;
};

enum class FileAccess { read, read_write };

// What a name stands for: nothing, a regular file, or something else (a folder, a FIFO, a
// device), which the file services do not open.
enum class FileKind { missing, regular, other };

// DOS file attribute bits, as the find-first service reports them.
constexpr uint8_t FILE_ATTR_READ_ONLY = 0x01;
constexpr uint8_t FILE_ATTR_SYSTEM = 0x04;

// A game controller's state as the paddle timers use it: positive axis readings that grow
// with deflection (right and down), and the two buttons.
struct GamePortReading {
    uint16_t x = 0;
    uint16_t y = 0;
    bool button0 = false;
    bool button1 = false;
};

// Where the timer stands against the emulated clock: the ticks fired so far and the emulated
// time that passed while the processor stood still. A save state keeps it, so that a restored
// machine meets its next tick where it left it.
struct TimerClock {
    uint64_t ticks_fired = 0;
    uint64_t idle_cycles = 0;
};

class Platform {
  public:
    virtual ~Platform() = default;

    // --- standard streams -------------------------------------------------------------
    // Bytes for standard output, in code page 437; the host writes them as UTF-8 on a
    // terminal and unchanged otherwise.
    virtual void write_stdout(std::string_view cp437) = 0;
    virtual void write_stderr(std::string_view bytes) = 0;

    // --- memory -----------------------------------------------------------------------
    // A zero-filled block, or null when the host refuses.
    virtual MemoryBlock reserve_memory(std::size_t bytes);

    // --- files --------------------------------------------------------------------------
    // Handles are small non-negative numbers; -1 means failure. Only regular files open, and
    // opening never waits (a FIFO is refused, not waited on).
    virtual int file_open(const std::string& name, FileAccess access);
    virtual long file_read(int handle, void* buffer, std::size_t count);
    virtual long file_write(int handle, const void* buffer, std::size_t count);
    virtual bool file_seek(int handle, long offset);
    virtual void file_close(int handle);
    // The DOS attribute byte of a file, or nothing when it does not exist.
    virtual std::optional<uint8_t> file_attributes(const std::string& name);
    virtual FileKind file_kind(const std::string& name);
    // The open file's size in bytes, or -1.
    virtual long file_size(int handle);
    // Takes an advisory lock for writing on the open file, held until it is closed; false
    // when another open file holds one.
    virtual bool file_lock(int handle);
    // file_close that tells whether the close went wrong (written data may be lost then).
    virtual bool file_close_checked(int handle);
    // True while the name still leads to the open file: false once the file was deleted or
    // another file was moved onto its name.
    virtual bool file_still_named(int handle, const std::string& name);

    // --- display ------------------------------------------------------------------------
    // Opens the window the adapter's picture is shown in, the first time the display is set
    // up; false when the host has no display.
    virtual bool open_display() { return true; }
    // The run loop scans the adapter out into the frame this returns, when the host wants one
    // (null otherwise), with the time that sets the blink phase; frame_filled hands it over.
    virtual Frame* frame_to_fill(uint64_t& /*time_ms*/) { return nullptr; }
    virtual void frame_filled() {}

    // --- keyboard, timer, sound, game port -----------------------------------------------
    // The lamps: bit 0 Scroll Lock, bit 1 Num Lock, bit 2 Caps Lock. Hosts that cannot drive
    // them ignore this.
    virtual void set_keyboard_leds(uint8_t) {}
    // Back to the host's own lock states, at shutdown.
    virtual void restore_keyboard_leds() {}
    // The Apple speaker's line flips at this emulated cycle.
    virtual void speaker_toggle(uint64_t) {}
    // The emulator's own click, asked for at this emulated cycle.
    virtual void speaker_click(uint64_t) {}
    // The host's first game controller: present or not, and its current state.
    virtual bool game_port_probe() { return false; }
    virtual GamePortReading game_port_read() { return {}; }
    // The serial line the serial card drives, or null when the host has none. Used from the
    // emulation thread only.
    virtual SerialDevice* serial_device() { return nullptr; }
    // Starts and stops the timer ticks (1,193,182 / 9,320 Hz), which the host fires on the
    // emulation thread from end_slice and idle_wait when they are due.
    virtual void hook_timer(Machine&) {}
    virtual void unhook_timer() {}
    // One short wait while the processor stands still (banner, panels): the real host
    // sleeps a little, the headless host lets one timer tick of virtual time pass. Keys and
    // due ticks are delivered meanwhile.
    virtual void idle_wait(Machine& m) = 0;
    // Called by the run loop before every slice: delivers the keys and the timer ticks that
    // are due, paces the emulation, and returns the cycle deadline of the slice.
    virtual uint64_t end_slice(Machine& m) = 0;
    // Asked by the run loop between slices: true makes run() return to its caller.
    virtual bool run_should_return(const Machine&) { return false; }

    // --- save states -------------------------------------------------------------------------
    // The host's timer clock. A host whose ticks follow a real clock reports the ticks that the
    // emulated clock alone would have brought.
    virtual TimerClock timer_clock(const Machine& m) const;
    // A loaded state has replaced the machine, its emulated clock included: the host takes its
    // timer clock on and lets go of anything it kept of the time line before.
    virtual void time_line_restored(Machine&, const TimerClock&) {}
    // Writes the whole file in one piece: a new file beside it, renamed over the old one once
    // it is complete, so that a failure leaves the old file whole. Only a regular file is
    // replaced (a symbolic link is followed to the file it names); a new file follows the
    // umask, a replaced one keeps its mode. False when that fails.
    virtual bool file_replace(const std::string& name, const void* data, std::size_t size);

    // --- end of the program ---------------------------------------------------------------
    // Unwinds to the program's (or the test's) top level with the exit code.
    [[noreturn]] void terminate(int code) {
        before_terminate(code);
        throw ProgramExit{code};
    }

  protected:
    virtual void before_terminate(int) {}
};

} // namespace kelvaron
