// A TCP port on 127.0.0.1 as the card's line: one client at a time is the far end (raw
// bytes, no telnet protocol); a second one gets a line saying the port is busy and is
// closed. CTS, DSR and carrier are asserted while a client is connected; bytes sent with
// nobody connected are lost, as on an open line. A client that leaves frees the port for
// the next one. New clients are taken whenever the card looks at its line.
#pragma once

#include "hosts/serial/line_queues.h"
#include "platform/serial_device.h"

#include <memory>
#include <string>

namespace kelvaron {

class TcpDevice : public SerialDevice {
  public:
    // Listening on the port, or null with the reason in error.
    static std::unique_ptr<TcpDevice> listen(int port, std::string& error);
    ~TcpDevice() override;

    void configure(const SerialLineSettings&) override {}
    void set_modem_outputs(bool, bool) override {}
    SerialModemInputs modem_inputs() override;
    std::optional<SerialReceived> receive() override;
    void send(uint8_t byte) override;
    void wait(int milliseconds) override;

  private:
    explicit TcpDevice(int listener) : listener_(listener) {}
    bool client_left() const;
    void take_new_clients();
    void drop_client();

    int listener_;
    int client_ = -1;
    LineQueues queues_;
};

} // namespace kelvaron
