#include "hosts/serial/marked_input.h"

namespace kelvaron {
namespace {
constexpr uint8_t MARK = 0xFF;
} // namespace

void MarkedInput::take(uint8_t byte, Ring<SerialReceived>& out) {
    switch (state_) {
    case State::plain:
        if (byte == MARK)
            state_ = State::after_mark;
        else
            out.push(SerialReceived{byte});
        return;
    case State::after_mark:
        if (byte == 0) {
            state_ = State::after_mark_zero;
            return;
        }
        // $FF $FF, or a lone mark the driver would not send: the byte as it is.
        out.push(SerialReceived{MARK});
        state_ = State::plain;
        if (byte != MARK) take(byte, out);
        return;
    case State::after_mark_zero:
        state_ = State::plain;
        if (byte == 0) {
            out.push(SerialReceived{0, false, false, true});
            return;
        }
        out.push(SerialReceived{byte, parity_on_, !parity_on_, false});
        return;
    }
}

} // namespace kelvaron
