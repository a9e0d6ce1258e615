/*
 * Chooses the device from the form of the setting and hands back either a device or an error text;
 * the second function turns an error into an exit, so its caller gets null only for an empty
 * setting.
 */
#include "hosts/serial/open_serial_device.h"

#include "hosts/serial/pty_device.h"
#include "hosts/serial/tcp_device.h"
#include "hosts/serial/tty_device.h"

#include <cstdio>
#include <cstdlib>

namespace kelvaron {

SerialDeviceOpening open_serial_device(const std::string& setting) {
    SerialDeviceOpening opening;
    if (setting.empty()) return opening;
    if (setting == "pty") {
        auto pty = PtyDevice::create(opening.error);
        // Built while pty still owns the device; the move below leaves it null.
        if (pty) opening.announcement = "serial: " + pty->far_end();
        opening.device = std::move(pty);
    } else if (setting.rfind("tcp:", 0) == 0) {
        // The host settings have checked the port's range.
        opening.device = TcpDevice::listen(std::atoi(setting.c_str() + 4), opening.error);
    } else {
        opening.device = TtyDevice::open(setting, opening.error);
    }
    return opening;
}

std::unique_ptr<SerialDevice> open_serial_device_or_exit(const std::string& setting) {
    SerialDeviceOpening opening = open_serial_device(setting);
    if (!opening.error.empty()) {
        std::fprintf(stderr, "KELVARON_SERIAL: %s\n", opening.error.c_str());
        std::exit(2);
    }
    if (!opening.announcement.empty()) {
        std::fprintf(stderr, "%s\n", opening.announcement.c_str());
        std::fflush(stderr);
    }
    // The move is spelled out because a member is not moved implicitly on return.
    return std::move(opening.device);
}

} // namespace kelvaron
