#include "shell/errors.h"

#include "machine/machine.h"
#include "platform/platform.h"
#include "shell/shutdown.h"

#include <array>

namespace kelvaron {
namespace {

constexpr std::array<std::string_view, ERROR_COUNT> ERROR_MESSAGES{
    "Not enough memory for emulator\r\n",
    "Missing system ROM file\r\n",
    "Bad system ROM file\r\n",
    "Bad system ROM image\r\n",
    "Color graphics adapter required\r\n",
    "Missing disk controller ROM file\r\n",
    "Bad disk controller ROM file\r\n",
    "Bad disk controller ROM image\r\n",
    "Missing serial controller ROM file\r\n",
    "Bad serial controller ROM file\r\n",
    "Bad serial controller ROM image\r\n",
    "No serial port present\r\n",
    "Invalid serial port value\r\n",
};

} // namespace

std::string_view error_message(uint8_t code) {
    return ERROR_MESSAGES.at(code);
}

void report_error(Machine& m, uint8_t code) {
    m.platform.write_stderr(error_message(code));
}

void fatal_error(Machine& m, uint8_t code) {
    report_error(m, code);
    // A failed start-up must not look like success to the caller.
    m.platform.terminate(shutdown(m, EXIT_FATAL_ERROR));
}

} // namespace kelvaron
