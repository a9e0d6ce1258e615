/*
 * Translates the card's divisor and format into termios flags, editing the structure in place;
 * callers fetch it first and apply it with tcsetattr. apply_line leaves the raw mode flags from
 * make_raw as they are.
 */
#include "hosts/serial/termios_line.h"

#include <array>
#include <cmath>
#include <utility>

namespace kelvaron {
namespace {

constexpr std::array<std::pair<double, speed_t>, 17> HOST_SPEEDS{{
    {50, B50},
    {75, B75},
    {110, B110},
    {134.5, B134},
    {150, B150},
    {200, B200},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
}};

constexpr double BAUD_CLOCK = 115200;

} // namespace

double divisor_baud(uint16_t divisor) {
    return BAUD_CLOCK / (divisor == 0 ? 1 : divisor);
}

speed_t nearest_host_speed(uint16_t divisor) {
    const double wanted = std::log(divisor_baud(divisor));
    speed_t best = B115200;
    double best_distance = INFINITY;
    for (const auto& [baud, speed] : HOST_SPEEDS) {
        // Logarithms compare ratios: divisor 32 gives 3600, which is 1200 away from both 2400 and
        // 4800, but the ratios 1.5 and 1.33 pick 4800.
        const double distance = std::fabs(std::log(baud) - wanted);
        if (distance < best_distance) {
            best_distance = distance;
            best = speed;
        }
    }
    return best;
}

void make_raw(termios& t, bool mark_errors) {
    cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | IGNPAR | IGNBRK | BRKINT);
    if (mark_errors)
        t.c_iflag |= INPCK | PARMRK;
    else
        t.c_iflag &= ~static_cast<tcflag_t>(INPCK | PARMRK);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    // At least one byte per read: with a minimum of 0 an idle line could read as 0 bytes, which
    // LineQueues takes for closed.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

void apply_line(termios& t, const SerialLineSettings& line) {
    const speed_t speed = nearest_host_speed(line.divisor);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    constexpr std::array<tcflag_t, 4> SIZES{CS5, CS6, CS7, CS8};
    // 5 to 8 bits map to index 0 to 3; the mask keeps other values inside the array, so 9 becomes
    // index 0, CS5.
    t.c_cflag |= SIZES[static_cast<std::size_t>(line.data_bits - 5) & 3];
    if (line.two_stop_bits) t.c_cflag |= CSTOPB;
    switch (line.parity) {
    case SerialParity::none: break;
    case SerialParity::odd: t.c_cflag |= PARENB | PARODD; break;
    case SerialParity::even: t.c_cflag |= PARENB; break;
    // With CMSPAR the parity bit is constant, and PARODD selects 1 instead of 0.
    case SerialParity::mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SerialParity::space: t.c_cflag |= PARENB | CMSPAR; break;
    }
}

} // namespace kelvaron
