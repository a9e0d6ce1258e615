/*
 * Folds a command tail to 7-bit upper case, echoes it for the banner and sets options as it goes;
 * the second function builds such a tail from an argument list.
 */
#include "shell/options.h"

#include "machine/settings.h"

namespace kelvaron {

ScanResult scan_options(Settings& settings, std::string_view command_tail) {
    std::size_t echoed = 0;
    for (const char raw : command_tail) {
        // Dropping the top bit makes $E9 count as $69, an i, and so as option I.
        char c = static_cast<char>(static_cast<unsigned char>(raw) & 0x7F);
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // The closing carriage return ends the scan here, before it could be echoed.
        if (c < 0x20) break;
        // A full echo buffer stops the echo, not the scan.
        if (echoed < settings.command_line_echo.size()) settings.command_line_echo[echoed++] = c;
        switch (c) {
        case 'I': settings.start_options |= OPT_DISK_OR_JOY; break;
        case 'J':
            settings.joystick_enabled = 1;
            settings.start_options |= OPT_DISK_OR_JOY;
            break;
        case 'K': settings.start_options |= OPT_AT_KEYBOARD; break;
        case 'C':
            settings.start_options |= OPT_FORCE_CGA;
            settings.ega_detection_enabled = 0;
            break;
        case 'S': settings.start_options |= OPT_MUTE; break;
        // Options set by letters before the E stay set.
        case 'E': return ScanResult::usage;
        default: break;
        }
    }
    return settings.start_options == 0 ? ScanResult::usage : ScanResult::run;
}

std::string command_tail_from_arguments(const std::vector<std::string>& arguments) {
    std::string tail;
    for (const auto& argument : arguments)
        tail += " " + argument;
    tail += '\r';
    return tail;
}

} // namespace kelvaron
