// The host serial device that KELVARON_SERIAL names, shared by both hosts: a tty path,
// "pty" or "tcp:PORT".
#pragma once

#include "platform/serial_device.h"

#include <memory>
#include <string>

namespace kelvaron {

struct SerialDeviceOpening {
    // Null for an empty setting, or when the device cannot be had (then error says why).
    std::unique_ptr<SerialDevice> device;
    std::string error;
    // A line for standard error before the banner: where a terminal attaches.
    std::string announcement;
};

SerialDeviceOpening open_serial_device(const std::string& setting);

// The device, with its announcement on standard error; a device that cannot be had is
// reported in one line and the program exits with code 2.
std::unique_ptr<SerialDevice> open_serial_device_or_exit(const std::string& setting);

} // namespace kelvaron
