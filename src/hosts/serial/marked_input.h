// Bytes from a terminal line read with error marking on: $FF $FF is a $FF byte, $FF $00 $00
// a break, $FF $00 X the byte X received with an error, a parity error while parity is on
// and a framing error otherwise. (A parity error on a zero byte reads like a break.)
#pragma once

#include "hosts/serial/ring.h"
#include "platform/serial_device.h"

#include <cstdint>

namespace kelvaron {

class MarkedInput {
  public:
    void set_parity(bool on) { parity_on_ = on; }
    // Takes one byte from the line; puts out what it completes.
    void take(uint8_t byte, Ring<SerialReceived>& out);

  private:
    enum class State { plain, after_mark, after_mark_zero };
    State state_ = State::plain;
    bool parity_on_ = false;
};

} // namespace kelvaron
