// The thirteen numbered messages of the start-up. Devices report a fatal start-up error by
// returning its code (NO_CARD_ERROR when all went well); the start-up ends the run with it.
#pragma once

#include "bus/slots.h"

#include <cstdint>
#include <string_view>

namespace kelvaron {

struct Machine;

enum ErrorCode : uint8_t {
    ERR_NO_MEMORY = 0,
    ERR_MISSING_SYSTEM_ROM = 1,
    ERR_BAD_SYSTEM_ROM_FILE = 2,
    ERR_BAD_SYSTEM_ROM_IMAGE = 3,
    ERR_CGA_REQUIRED = 4,
    ERR_MISSING_DISK_ROM = 5,
    ERR_BAD_DISK_ROM_FILE = 6,
    ERR_BAD_DISK_ROM_IMAGE = 7,
    ERR_MISSING_SERIAL_ROM = 8,
    ERR_BAD_SERIAL_ROM_FILE = 9,
    ERR_BAD_SERIAL_ROM_IMAGE = 10,
    ERR_NO_SERIAL_PORT = 11,
    ERR_INVALID_SERIAL_PORT = 12,
};

constexpr int ERROR_COUNT = 13;

// The message of a code, CR LF included.
std::string_view error_message(uint8_t code);

// The message on standard error; the run goes on.
void report_error(Machine& m, uint8_t code);

} // namespace kelvaron
