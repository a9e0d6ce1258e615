/*
 * Turns environment variables, fetched through the given lookup, into a HostSettings. The
 * variables are taken in a fixed order, and one that is unset or empty leaves its default in
 * place. The first bad value puts a message in error and returns at once, so later variables are
 * not looked at and the settings are only partly filled. Callers therefore have to test error
 * before using the settings. machine_config() then copies out the part the emulator needs.
 */
#include "hosts/common/host_settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace kelvaron {
namespace {

// For a scale of 9 this gives: KELVARON_SCALE: bad value "9"; expected a whole number from 1 to 8.
std::string bad_value(const char* name, const std::string& value, const char* expected) {
    return std::string(name) + ": bad value \"" + value + "\"; expected " + expected;
}

// The port of "tcp:PORT", 1-65535.
std::optional<int> tcp_port(const std::string& value) {
    if (value.rfind("tcp:", 0) != 0) return std::nullopt;
    int port = 0;
    const char* first = value.c_str() + 4;
    const char* last = value.c_str() + value.size();
    const auto [ptr, ec] = std::from_chars(first, last, port);
    // The number must reach the end of the string: "tcp:80x" stops at the x and is refused, "tcp:"
    // has no digits, and "tcp:70000" parses but is out of range.
    if (ec != std::errc() || ptr != last || port < 1 || port > 65535) return std::nullopt;
    return port;
}

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Returns an empty string when the path is a folder, which callers take as success.
std::string folder_error(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) return "no such folder " + quoted(path);
    if (!std::filesystem::is_directory(status)) return quoted(path) + " is not a folder";
    return {};
}

} // namespace

MachineConfig machine_config(const HostSettings& settings) {
    MachineConfig config;
    config.adapter = settings.adapter;
    config.rom_folder = settings.rom_folder;
    config.disk_images = settings.disk_images;
    return config;
}

HostSettingsResult read_host_settings(const EnvironmentLookup& lookup) {
    HostSettingsResult result;
    HostSettings& s = result.settings;

    if (const char* v = lookup("KELVARON_SPEED"); v && *v) {
        const std::string value = v;
        if (value == "max") {
            // An empty optional stands for unpaced, so "max" has to clear the default of 1.0.
            s.speed.reset();
        } else {
            char* end = nullptr;
            const double speed = std::strtod(v, &end);
            // strtod also accepts leading spaces, hexadecimal, "inf" and "nan"; the permitted
            // characters rule these out, and a leading plus is refused separately.
            const bool plain_decimal =
                value.find_first_not_of("0123456789.eE+-") == std::string::npos && value[0] != '+';
            // The end pointer catches text that only begins as a number, such as "1.5e+-2". "1e6"
            // is the largest speed accepted, and "1e400" overflows to infinity and is refused.
            if (!plain_decimal || end == v || *end != '\0' || !std::isfinite(speed) || speed <= 0 ||
                speed > 1e6) {
                result.error = bad_value("KELVARON_SPEED", value, "a positive number or max");
                return result;
            }
            s.speed = speed;
        }
    }
    if (const char* v = lookup("KELVARON_ADAPTER"); v && *v) {
        const std::string value = v;
        // Names are matched exactly, including case, so "EGA" is a bad value.
        if (value == "ega")
            s.adapter = AdapterChoice::ega;
        else if (value == "ega-normal")
            s.adapter = AdapterChoice::ega_normal;
        else if (value == "cga")
            s.adapter = AdapterChoice::cga;
        else {
            result.error = bad_value("KELVARON_ADAPTER", value, "ega, ega-normal or cga");
            return result;
        }
    }
    if (const char* v = lookup("KELVARON_SERIAL"); v && *v) {
        const std::string value = v;
        // front() is valid because an empty value never gets this far. A device path is checked
        // only for its leading slash here; nothing is opened.
        bool ok = value == "pty" || value.front() == '/';
        // Only the form of the port is checked. The setting keeps the whole text, prefix included,
        // unlike KELVARON_DEBUG, which is stored as a number.
        if (value.rfind("tcp:", 0) == 0) ok = tcp_port(value).has_value();
        if (!ok) {
            result.error =
                bad_value("KELVARON_SERIAL", value, "a tty device path, pty or tcp:PORT");
            return result;
        }
        s.serial = value;
    }
    if (const char* v = lookup("KELVARON_DEBUG"); v && *v) {
        // Assigning first is harmless on failure, since the error is returned with debug_port
        // empty, as it was by default.
        s.debug_port = tcp_port(v);
        if (!s.debug_port) {
            result.error = bad_value("KELVARON_DEBUG", v, "tcp:PORT (1-65535)");
            return result;
        }
    }
    if (const char* v = lookup("KELVARON_SCALE"); v && *v) {
        const std::string value = v;
        int scale = 0;
        const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), scale);
        // Comparing the end pointer refuses trailing text: "2.5" parses as 2 but stops at the
        // point.
        if (ec != std::errc() || ptr != value.data() + value.size() || scale < 1 || scale > 8) {
            result.error = bad_value("KELVARON_SCALE", value, "a whole number from 1 to 8");
            return result;
        }
        s.scale = scale;
    }
    if (const char* v = lookup("KELVARON_FILTER"); v && *v) {
        const std::string value = v;
        if (value == "sharp")
            s.filter = PictureFilter::sharp;
        else if (value == "smooth")
            s.filter = PictureFilter::smooth;
        else if (value == "scanlines")
            s.filter = PictureFilter::scanlines;
        else {
            result.error = bad_value("KELVARON_FILTER", value, "sharp, smooth or scanlines");
            return result;
        }
    }
    if (const char* v = lookup("KELVARON_PALETTE"); v && *v) {
        const std::string value = v;
        if (value == "pc")
            s.palette = PaletteChoice::pc;
        else if (value == "apple")
            s.palette = PaletteChoice::apple;
        else {
            result.error = bad_value("KELVARON_PALETTE", value, "pc or apple");
            return result;
        }
    }
    if (const char* v = lookup("KELVARON_AUDIO"); v && *v) {
        const std::string value = v;
        if (value == "on")
            s.audio = true;
        else if (value == "off")
            s.audio = false;
        else {
            result.error = bad_value("KELVARON_AUDIO", value, "on or off");
            return result;
        }
    }
    if (const char* v = lookup("KELVARON_ROMS"); v && *v) {
        // The folder is checked before it is stored, and the variable's name is put in front
        // because folder_error() knows only the path.
        if (const std::string error = folder_error(v); !error.empty()) {
            result.error = "KELVARON_ROMS: " + error;
            return result;
        }
        s.rom_folder = v;
    }
    for (int drive = 0; drive < 2; ++drive) {
        // Drives count from 0 in the array but from 1 in the names, so KELVARON_DISK1 fills
        // disk_images[0].
        const std::string name = "KELVARON_DISK" + std::to_string(drive + 1);
        const char* v = lookup(name.c_str());
        // An unset drive is skipped rather than ending the loop, so the second can be given
        // without the first.
        if (!v || !*v) continue;
        // An empty answer means the image is accepted; anything else becomes the message after the
        // variable's name.
        if (const std::string error = Emulator::image_problem(v); !error.empty()) {
            result.error = name + ": " + error;
            return result;
        }
        s.disk_images[static_cast<std::size_t>(drive)] = v;
    }
    if (const char* v = lookup("KELVARON_STATS"); v && *v) {
        const std::string value = v;
        if (value == "1")
            s.stats = true;
        else if (value == "0")
            s.stats = false;
        else {
            result.error = bad_value("KELVARON_STATS", value, "1 or 0");
            return result;
        }
    }
    // Any path: whether it holds a state is for the load to find out and report.
    if (const char* v = lookup("KELVARON_STATE"); v && *v) s.state = v;
    // Reached only when no check failed, so error is still empty here.
    return result;
}

} // namespace kelvaron
