// Host settings, taken from the environment since the command line belongs to the option
// letters. Every value is checked; a bad one is reported and stops the program.
#pragma once

#include "hosts/common/apple_palette.h"
#include "machine/emulator.h"
#include "platform/adapter_kind.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace kelvaron {

// How the window scales the picture: sharp enlarges by the nearest pixel to the largest whole
// multiple, then fits the rest smoothly; smooth is bilinear all the way; scanlines is sharp
// with every other line of the enlarged picture darkened.
enum class PictureFilter { sharp, smooth, scanlines };

struct HostSettings {
    // Multiple of the Apple's clock; nothing means unpaced ("max").
    std::optional<double> speed = 1.0;
    AdapterChoice adapter = AdapterChoice::ega;
    std::string serial;
    std::optional<int> scale;
    PictureFilter filter = PictureFilter::sharp;
    PaletteChoice palette = PaletteChoice::pc;
    bool audio = true;
    bool stats = false;
    // Empty: the current folder.
    std::string rom_folder;
    // Empty: the drive's default name.
    std::array<std::string, 2> disk_images;
    // A save state to start from after the banner, in place of the cold start; empty for none.
    std::string state;
    // KELVARON_DEBUG=tcp:PORT: the debug adapter on 127.0.0.1:PORT, for attaching to a window.
    std::optional<int> debug_port;
};

using EnvironmentLookup = std::function<const char*(const char*)>;

// The settings, or the one-line message that explains the first bad value.
struct HostSettingsResult {
    HostSettings settings;
    std::string error;
};

// Image and folder settings are checked against the files: they must exist, be of the right
// kind and, for the images, have a known extension and a header that is accepted.
HostSettingsResult read_host_settings(const EnvironmentLookup& lookup);

// The part of the settings that shapes the machine.
MachineConfig machine_config(const HostSettings& settings);

} // namespace kelvaron
