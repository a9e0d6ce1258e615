/*
 * Turns a start-up error code into its text and writes that text to standard error, without ending
 * the run.
 */
#include "machine/start_errors.h"

#include "machine/machine.h"
#include "platform/platform.h"

#include <array>

namespace kelvaron {
namespace {

// Indexed by ErrorCode, so the order must follow the enum: entry 4 is the text of
// ERR_CGA_REQUIRED.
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
    // A code of 13 or more throws std::out_of_range.
    return ERROR_MESSAGES.at(code);
}

void report_error(Machine& m, uint8_t code) {
    m.platform.write_stderr(error_message(code));
}

} // namespace kelvaron
