// The host's serial line, as the serial card's UART drives it: line settings and modem
// outputs go out, received bytes and modem inputs come in. Every operation returns at once;
// the caller decides how often to call (the UART model calls at most once per byte time).
#pragma once

#include <cstdint>
#include <optional>

namespace kelvaron {

enum class SerialParity : uint8_t { none, odd, even, mark, space };

struct SerialLineSettings {
    // The UART's divisor of its 115,200 baud clock; 0 stands for the full clock.
    uint16_t divisor = 0;
    uint8_t data_bits = 8;
    bool two_stop_bits = false;
    SerialParity parity = SerialParity::none;
    bool break_on = false;

    bool operator==(const SerialLineSettings&) const = default;
};

struct SerialModemInputs {
    bool cts = false;
    bool dsr = false;
    bool dcd = false;
    bool ri = false;
};

struct SerialReceived {
    uint8_t value = 0;
    bool parity_error = false;
    bool framing_error = false;
    bool line_break = false;
};

class SerialDevice {
  public:
    virtual ~SerialDevice() = default;

    virtual void configure(const SerialLineSettings& line) = 0;
    virtual void set_modem_outputs(bool dtr, bool rts) = 0;
    virtual SerialModemInputs modem_inputs() = 0;
    // The next received byte, from the device's queue or the host; nothing when none waits.
    virtual std::optional<SerialReceived> receive() = 0;
    // Queues the byte for the host; a host that takes nothing for long loses bytes.
    virtual void send(uint8_t byte) = 0;
    // For a caller outside the emulation that waits on the line (the headless script):
    // returns once input waits or queued output could move, or after the time has passed.
    virtual void wait(int milliseconds) = 0;
};

} // namespace kelvaron
