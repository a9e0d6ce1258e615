#include "machine/rom_files.h"

#include "machine/machine.h"
#include "machine/start_errors.h"
#include "platform/file_names.h"
#include "platform/platform.h"

#include <string>

namespace kelvaron {
namespace {

// After the numbered message of a missing ROM file: where it was looked for, and how to start
// on the project's own firmware instead.
uint8_t missing_rom(Machine& m, const char* name, uint8_t code) {
    const std::string& folder = m.config.rom_folder;
    m.run.start_error_hint =
        std::string("No ") + name + " in " + absolute_name(folder.empty() ? "." : folder) +
        "; to start on Kelvaron's own firmware: KELVARON_ROMS=" + KELVARON_FIRMWARE_FOLDER +
        " kelvaron, or kelvaron-demo";
    return code;
}

} // namespace

std::string rom_file_path(const Machine& m, const char* name) {
    const std::string& folder = m.config.rom_folder;
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

uint8_t load_rom_file(Machine& m, const char* name, uint8_t* destination, std::size_t size,
                      const RomFileErrors& errors) {
    const std::string path = rom_file_path(m, name);
    // Asked first: opening a FIFO would wait for a writer, and a folder is no missing file.
    if (m.platform.file_kind(path) == FileKind::other) return errors.bad_file;
    const int handle = m.platform.file_open(path, FileAccess::read);
    if (handle < 0) return missing_rom(m, name, errors.missing);
    const long got = m.platform.file_read(handle, destination, size);
    m.platform.file_close(handle);
    if (got < 0) return errors.bad_file;
    if (static_cast<std::size_t>(got) < size) return errors.bad_image;
    return NO_CARD_ERROR;
}

} // namespace kelvaron
