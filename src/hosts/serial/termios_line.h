// The card's line settings as termios: the nearest speed the host has, 5-8 data bits, one or
// two stop bits, odd, even, mark or space parity. Raw mode throughout: no echo, no line
// editing, no translation, no flow control (the Apple drives RTS and reads CTS itself),
// modem control lines ignored for opening and reading.
#pragma once

#include "platform/serial_device.h"

#include <termios.h>

namespace kelvaron {

// The speed of the divisor on the UART's 115,200 baud clock (divisor 0: the full clock).
double divisor_baud(uint16_t divisor);

// The host speed nearest to the divisor's, measured by the ratio of the two: 109.9 baud is
// 110, 3600 is 4800 and 7200 is 9600.
speed_t nearest_host_speed(uint16_t divisor);

// Raw mode. mark_errors: bytes received with a parity or framing error, and breaks, arrive
// marked with $FF $00 before them, and a $FF byte as $FF $FF (a real line); a
// pseudo-terminal, whose far side reads the same settings, gets no marks.
void make_raw(termios& t, bool mark_errors);

// Speed and format of the line on top of raw mode. Break is not a termios setting.
void apply_line(termios& t, const SerialLineSettings& line);

} // namespace kelvaron
