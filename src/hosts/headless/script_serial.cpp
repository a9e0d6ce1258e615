// Script commands for the serial card. The headless clock runs far ahead of the host, whose
// serial traffic comes in real time, so a script waits for the traffic itself: emulated time
// passes in short steps, and between steps the host line is given a moment to move.
#include "hosts/headless/script.h"

#include "hosts/headless/headless_platform.h"
#include "machine/emulator.h"

#include <chrono>

namespace kelvaron {
namespace {

constexpr uint64_t STEP_MS = 10;
constexpr int HOST_WAIT_MS = 1;
constexpr uint64_t DEFAULT_LIMIT_SECONDS = 60;

} // namespace

void add_serial_commands(ScriptCommands& commands) {
    // serial-wait-sent COUNT [SECONDS]: until the card has sent COUNT bytes in all since
    // the start; a failed expectation after SECONDS of real time (60 when left out).
    commands["serial-wait-sent"] = [](ScriptContext& c, const std::string& argument) {
        const auto space = argument.find(' ');
        const uint64_t count = parse_unsigned(argument.substr(0, space), "a byte count");
        const uint64_t seconds = space == std::string::npos
                                     ? DEFAULT_LIMIT_SECONDS
                                     : parse_unsigned(argument.substr(space + 1), "seconds");
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        SerialDevice* device = c.host.serial_device();
        while (c.emulator.serial_bytes_sent() < count) {
            if (std::chrono::steady_clock::now() > limit)
                throw ExpectationFailed(
                    "the serial card sent " + std::to_string(c.emulator.serial_bytes_sent()) +
                    " of " + std::to_string(count) + " bytes in " + std::to_string(seconds) + " s");
            c.emulator.run_milliseconds(STEP_MS);
            if (device) device->wait(HOST_WAIT_MS);
        }
    };
}

} // namespace kelvaron
