// A pseudo-terminal of our own as the card's line: a terminal program attaches to its far
// end, whose path is announced at start-up. The far end's termios shows the speed and
// format the card sets. A pseudo-terminal has no modem lines: CTS, DSR and carrier always
// read as asserted, and DTR, RTS and break go nowhere. Bytes sent while nobody is attached
// wait in the terminal's buffer, up to its size.
#pragma once

#include "hosts/serial/line_queues.h"
#include "platform/serial_device.h"

#include <memory>
#include <string>

namespace kelvaron {

class PtyDevice : public SerialDevice {
  public:
    // A new pseudo-terminal in raw mode, or null with the reason in error.
    static std::unique_ptr<PtyDevice> create(std::string& error);
    ~PtyDevice() override;

    // The path a terminal program opens, e.g. /dev/pts/3.
    const std::string& far_end() const { return far_end_; }

    void configure(const SerialLineSettings& line) override;
    void set_modem_outputs(bool, bool) override {}
    SerialModemInputs modem_inputs() override { return {true, true, true, false}; }
    std::optional<SerialReceived> receive() override;
    void send(uint8_t byte) override;
    void wait(int milliseconds) override;

  private:
    PtyDevice(int fd, std::string far_end) : fd_(fd), far_end_(std::move(far_end)) {}

    int fd_;
    std::string far_end_;
    LineQueues queues_;
};

} // namespace kelvaron
