// The card's control and command values as the host's termios: through the card and the
// UART to the settings the device is given, then onto raw mode. And the marked bytes that
// a real line delivers with errors.
#include "hosts/serial/marked_input.h"
#include "hosts/serial/termios_line.h"
#include "serial/serial_fixture.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

// One row of the table: the two values written to the card and the termios flags that must come
// out of them.
struct TermiosCase {
    uint8_t control;
    uint8_t command;
    speed_t speed;
    tcflag_t size;
    // Expects CSTOPB, which also stands for one and a half stop bits when the word has five data
    // bits, as with control $F6.
    bool two_stop_bits;
    tcflag_t parity; // PARENB, PARODD and CMSPAR as set
};

// Comparing under the whole mask also catches a flag that is set when it should not be, such as
// CMSPAR left on with plain odd parity.
constexpr tcflag_t PARITY_BITS = PARENB | PARODD | CMSPAR;

TEST(TermiosMapping, ControlAndCommandValuesBecomeTermiosSettings) {
    // The low four bits of control pick the speed, bits 5 and 6 the word length and bit 7 the
    // longer stop. $9E is therefore 9600 baud, 8 bits, two stop bits. Where termios has no
    // constant for a speed, the next higher one is expected: 3600 becomes B4800.
    const TermiosCase cases[] = {
        {0x10, 0x0B, B115200, CS8, false, 0}, // external clock: the card's full clock
        {0x11, 0x0B, B50, CS8, false, 0},
        {0x12, 0x0B, B75, CS8, false, 0},
        {0x13, 0x0B, B110, CS8, false, 0}, // 109.9 baud
        {0x14, 0x0B, B134, CS8, false, 0},
        {0x15, 0x0B, B150, CS8, false, 0},
        {0x16, 0x0B, B300, CS8, false, 0},
        {0x17, 0x0B, B600, CS8, false, 0},
        {0x18, 0x0B, B1200, CS8, false, 0},
        {0x19, 0x0B, B1800, CS8, false, 0},
        {0x1A, 0x0B, B2400, CS8, false, 0},
        {0x1B, 0x0B, B4800, CS8, false, 0}, // 3600 baud
        {0x1C, 0x0B, B4800, CS8, false, 0},
        {0x1D, 0x0B, B9600, CS8, false, 0}, // 7200 baud
        {0x1E, 0x0B, B9600, CS8, false, 0},
        {0x1F, 0x0B, B19200, CS8, false, 0},
        {0x3E, 0x6B, B9600, CS7, false, PARENB},                   // even
        {0x5E, 0x2B, B9600, CS6, false, PARENB | PARODD},          // odd
        {0x7E, 0xAB, B9600, CS5, false, PARENB | PARODD | CMSPAR}, // mark
        {0x9E, 0xEB, B9600, CS8, true, PARENB | CMSPAR},           // space, two stop bits
        {0xF6, 0x0B, B300, CS5, true, 0},                          // one and a half stop bits
    };
    for (const TermiosCase& c : cases) {
        test::SerialMachine s;
        s.start();
        s.write(0xC0AB, c.control);
        s.write(0xC0AA, c.command);
        // pass() only moves the cycle counter. The read after it makes the card act at the new
        // time, before the test looks at the last settings the device received.
        s.pass(1000000);
        s.read(0xC0A9);
        termios t{};
        // The line settings go on top of raw mode, the order under test here; both calls work on
        // c_cflag.
        make_raw(t, true);
        apply_line(t, s.device->configured.back());
        // The casts to int make the values print as hex numbers; a uint8_t would print as a
        // character.
        const auto label = testing::Message() << std::hex << "control $" << int{c.control}
                                              << " command $" << int{c.command};
        EXPECT_EQ(cfgetospeed(&t), c.speed) << label;
        EXPECT_EQ(cfgetispeed(&t), c.speed) << label;
        EXPECT_EQ(t.c_cflag & CSIZE, c.size) << label;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop_bits) << label;
        EXPECT_EQ(t.c_cflag & PARITY_BITS, c.parity) << label;
    }
}

TEST(TermiosMapping, RawModeWithoutFlowControlAndWithErrorsMarkedOnlyWhenAsked) {
    for (const bool marked : {true, false}) {
        termios t{};
        // Starts from the flags of an interactive terminal with flow control, so the checks below
        // show that make_raw clears them and does not merely leave a zeroed structure alone.
        t.c_iflag = ICRNL | IXON | IXOFF | BRKINT | IGNPAR;
        t.c_lflag = ICANON | ECHO | ISIG;
        t.c_oflag = OPOST | ONLCR;
        t.c_cflag = CRTSCTS;
        make_raw(t, marked);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF | BRKINT | IGNPAR | ISTRIP), 0u);
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);
        // PARMRK puts FF 00 before a byte received in error and INPCK turns the input parity check
        // on, so marking parity errors takes both.
        EXPECT_EQ((t.c_iflag & (PARMRK | INPCK)) == (PARMRK | INPCK), marked);
    }
}

// One MarkedInput takes all the bytes in turn, since a mark spans up to three of them and its
// state must last from one call to the next.
std::vector<SerialReceived> decoded(const std::vector<uint8_t>& bytes, bool parity) {
    MarkedInput marks;
    marks.set_parity(parity);
    Ring<SerialReceived> out(64);
    for (const uint8_t b : bytes)
        marks.take(b, out);
    std::vector<SerialReceived> result;
    while (auto r = out.pop())
        result.push_back(*r);
    return result;
}

// Writes each byte in decimal with a letter per flag, so 0x41 with a parity error reads "65p" and
// a break "0b".
std::string shown(const std::vector<SerialReceived>& received) {
    std::string text;
    for (const SerialReceived& r : received) {
        text += std::to_string(r.value);
        if (r.parity_error) text += "p";
        if (r.framing_error) text += "f";
        if (r.line_break) text += "b";
        text += " ";
    }
    return text;
}

// FF FF stands for a single data byte FF, FF 00 x for x received in error, and FF 00 00 for a
// break. The mark does not name the kind of error, so it counts as parity when parity is on and as
// framing otherwise.
TEST(MarkedInput, TurnsMarksIntoBytesErrorsAndBreaks) {
    EXPECT_EQ(shown(decoded({1, 0xFF, 0xFF, 2}, false)), "1 255 2 ");
    EXPECT_EQ(shown(decoded({0xFF, 0x00, 0x41, 0xFF, 0x00, 0x00, 3}, true)), "65p 0b 3 ");
    EXPECT_EQ(shown(decoded({0xFF, 0x00, 0x41}, false)), "65f ");
    EXPECT_EQ(shown(decoded({0xFF, 0x07}, false)), "255 7 ") << "a stray mark";
    EXPECT_EQ(shown(decoded({0xFF}, false)), "") << "held until the next byte says what it is";
}

} // namespace
} // namespace kelvaron
