// The platform seam: every operation the machine needs of its host, and nothing else. The core
// calls only these; it never hands the host the machine. PosixPlatform implements the file
// and memory services once for every host on a POSIX system.
#pragma once

#include "platform/serial_device.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaron {

using MemoryBlock = std::unique_ptr<uint8_t[]>;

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

// A host controller's axis (-32768 left or up to 32767 right or down) as a positive reading
// for the calibration: 1-1017, so that a full sweep learns divisor 4 and the paddle spans
// 0-254 with the centre at 127.
constexpr uint16_t controller_axis_reading(int axis) {
    return static_cast<uint16_t>((axis + 32768) * 1016 / 65535 + 1);
}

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
    virtual MemoryBlock reserve_memory(std::size_t bytes) = 0;

    // --- files --------------------------------------------------------------------------
    // Handles are small non-negative numbers; -1 means failure. Only regular files open, and
    // opening never waits (a FIFO is refused, not waited on).
    virtual int file_open(const std::string& name, FileAccess access) = 0;
    virtual long file_read(int handle, void* buffer, std::size_t count) = 0;
    virtual long file_write(int handle, const void* buffer, std::size_t count) = 0;
    virtual bool file_seek(int handle, long offset) = 0;
    virtual void file_close(int handle) = 0;
    // The DOS attribute byte of a file, or nothing when it does not exist.
    virtual std::optional<uint8_t> file_attributes(const std::string& name) = 0;
    virtual FileKind file_kind(const std::string& name) = 0;
    // The open file's size in bytes, or -1.
    virtual long file_size(int handle) = 0;
    // Takes an advisory lock for writing on the open file, held until it is closed; false
    // when another open file holds one.
    virtual bool file_lock(int handle) = 0;
    // file_close that tells whether the close went wrong (written data may be lost then).
    virtual bool file_close_checked(int handle) = 0;
    // True while the name still leads to the open file: false once the file was deleted or
    // another file was moved onto its name.
    virtual bool file_still_named(int handle, const std::string& name) = 0;
    // Writes the whole file in one piece: a new file beside it, renamed over the old one once
    // it is complete, so that a failure leaves the old file whole. Only a regular file is
    // replaced (a symbolic link is followed to the file it names); a new file follows the
    // umask, a replaced one keeps its mode. False when that fails.
    virtual bool file_replace(const std::string& name, const void* data, std::size_t size) = 0;

    // --- display ------------------------------------------------------------------------
    // Opens the window the adapter's picture is shown in, the first time the display is set
    // up; false when the host has no display (it has said why).
    virtual bool open_display() { return true; }

    // --- clock --------------------------------------------------------------------------
    // The host's monotonic clock, in nanoseconds; the machine paces itself and fires its
    // timer ticks by it when it runs on real time.
    virtual int64_t now_ns() { return 0; }

    // True once when the host asks the machine to quit in the orderly way (a signal, say);
    // the run loop asks between slices.
    virtual bool quit_requested() { return false; }

    // --- keyboard, sound, game port, serial line -------------------------------------------
    // The lamps: bit 0 Scroll Lock, bit 1 Num Lock, bit 2 Caps Lock. Hosts that cannot drive
    // them ignore this.
    virtual void set_keyboard_leds(uint8_t) {}
    // Back to the host's own lock states, at shutdown.
    virtual void restore_keyboard_leds() {}
    // The Apple speaker's line flips at this time of the machine's clock (emulated cycles
    // plus the time the processor stood still).
    virtual void speaker_toggle(uint64_t) {}
    // The emulator's own click, asked for at this time.
    virtual void speaker_click(uint64_t) {}
    // The host's first game controller: present or not, and its current state.
    virtual bool game_port_probe() { return false; }
    virtual GamePortReading game_port_read() { return {}; }
    // The serial line the serial card drives, or null when the host has none. Used from the
    // emulation thread only.
    virtual SerialDevice* serial_device() { return nullptr; }
};

} // namespace kelvaron
