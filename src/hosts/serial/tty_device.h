// A host terminal device as the card's line: a serial adapter, or one end of a pair of
// pseudo-terminals. Speed, format and break follow the card; DTR and RTS go out and CTS,
// DSR, carrier and ring come in through the modem control calls. A terminal without modem
// lines (a pseudo-terminal) counts as one whose inputs are all asserted.
#pragma once

#include "hosts/serial/line_queues.h"
#include "hosts/serial/marked_input.h"
#include "platform/serial_device.h"

#include <memory>
#include <string>

namespace kelvaron {

class TtyDevice : public SerialDevice {
  public:
    // The device at the path in raw mode, or null with the reason in error.
    static std::unique_ptr<TtyDevice> open(const std::string& path, std::string& error);
    ~TtyDevice() override;

    void configure(const SerialLineSettings& line) override;
    void set_modem_outputs(bool dtr, bool rts) override;
    SerialModemInputs modem_inputs() override;
    std::optional<SerialReceived> receive() override;
    void send(uint8_t byte) override;
    void wait(int milliseconds) override;

  private:
    explicit TtyDevice(int fd) : fd_(fd) {}

    int fd_;
    LineQueues queues_;
    MarkedInput marks_;
    bool break_on_ = false;
};

} // namespace kelvaron
