// kelvaron-disk: converts disk images between their formats through the emulator's own track
// codec, and tells what an image holds. A nibble image track is the encoded track followed by
// $FF up to 6656 bytes; decoding reads all 6656 nibbles of a track over zero bytes. The
// formats come from the file names' extensions; WOZ images are read, never written.
#include "cards/disk/disk_image.h"
#include "cards/disk/disk_state.h"
#include "cards/disk/nibble_codec.h"
#include "platform/file_replace.h"

#include <CLI/CLI.hpp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace kelvaron;

// Command lines that do not parse and runs that throw both end with this code; 0 is left for
// success and for requests such as the help text.
constexpr int EXIT_BAD_INPUT = 2;

// Carries a complete one-line message up to main, which only puts the program name before it. The
// helpers below throw it instead of returning error codes, so their callers can use a returned
// value without checking it.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<uint8_t> read_file(const std::string& path) {
    std::error_code error;
    // The overload with an error code does not throw: a path that cannot be examined gives false
    // and ends in the same Failure as a missing one. Folders, pipes and devices are turned away
    // here too.
    if (!std::filesystem::is_regular_file(path, error))
        throw Failure("cannot read \"" + path + "\": no such file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure("cannot read \"" + path + "\"");
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    if (in.bad()) throw Failure("cannot read \"" + path + "\"");
    return bytes;
}

// Guards the division into tracks in nibblize and denibblize. With 6656-byte tracks, 13312 bytes
// pass as two tracks and 13313 are refused. An empty file passes as zero tracks and gives an empty
// output.
std::vector<uint8_t> read_input(const std::string& path, std::size_t track_size) {
    std::vector<uint8_t> bytes = read_file(path);
    if (bytes.size() % track_size != 0)
        throw Failure("\"" + path + "\" is " + std::to_string(bytes.size()) +
                      " bytes, not a whole number of " + std::to_string(track_size) +
                      "-byte tracks");
    return bytes;
}

// Writes beside the output under a temporary name and renames it, so that a failed run never
// leaves a partial image; only a regular file is ever replaced.
void write_output(const std::string& path, const std::vector<uint8_t>& bytes,
                  ExistingFile existing = ExistingFile::replace) {
    // Replacing is the default, so nibblize and denibblize overwrite an existing output without
    // asking; convert alone passes its own choice, which is why the message for an existing file
    // speaks of --force.
    const ReplaceOutcome outcome = replace_file(path, bytes.data(), bytes.size(), existing);
    switch (outcome.status) {
    case ReplaceStatus::replaced: return;
    case ReplaceStatus::not_regular:
        throw Failure("\"" + path + "\" is not a regular file; it is left alone");
    case ReplaceStatus::exists:
        throw Failure("\"" + path + "\" exists; give --force to replace it");
    case ReplaceStatus::failed:
        throw Failure("cannot write \"" + path + "\": " + std::strerror(outcome.error));
    }
}

// Expects a whole number of tracks, which read_input has checked: the division would silently drop
// a remainder. Track t of the input lands at t * NIBBLE_TRACK_BYTES, so two 16-sector tracks
// become 13312 nibbles, the second starting at 6656.
std::vector<uint8_t> nibblize(const std::vector<uint8_t>& sectors, bool thirteen) {
    const std::size_t track_bytes = thirteen ? TRACK_BYTES_13 : TRACK_BYTES_16;
    const std::size_t tracks = sectors.size() / track_bytes;
    // Filling first supplies the padding: whatever encode_track leaves unwritten at the end of a
    // track stays $FF.
    std::vector<uint8_t> nibbles(tracks * NIBBLE_TRACK_BYTES, 0xFF);
    uint8_t work[SECTOR_WORK_AREA_SIZE];
    for (std::size_t t = 0; t < tracks; ++t)
        encode_track(static_cast<uint8_t>(t), thirteen ? SECTORS_13 : SECTORS_16, thirteen,
                     sectors.data() + t * track_bytes, nibbles.data() + t * NIBBLE_TRACK_BYTES,
                     work);
    return nibbles;
}

// The reverse of nibblize, with the same need for whole tracks. Nothing in the nibbles is asked
// which layout they use; the caller's flag decides it and with it the size of the output.
std::vector<uint8_t> denibblize(const std::vector<uint8_t>& nibbles, bool thirteen) {
    const std::size_t track_bytes = thirteen ? TRACK_BYTES_13 : TRACK_BYTES_16;
    const std::size_t tracks = nibbles.size() / NIBBLE_TRACK_BYTES;
    // Starts as zeros, so bytes that decode_track does not write come out as 0 and the sectors
    // after them keep their places.
    std::vector<uint8_t> sectors(tracks * track_bytes, 0);
    uint8_t work[SECTOR_WORK_AREA_SIZE];
    for (std::size_t t = 0; t < tracks; ++t)
        decode_track(nibbles.data() + t * NIBBLE_TRACK_BYTES, NIBBLE_TRACK_BYTES, thirteen,
                     sectors.data() + t * track_bytes, work);
    return sectors;
}

// Turns the unknown type into a Failure, so code after this call deals only with recognised
// formats.
ImageType known_type(const std::string& path) {
    const ImageType type = image_type_for_name(path);
    if (type == ImageType::unknown)
        throw Failure("\"" + path + "\" has none of the image extensions " +
                      KNOWN_IMAGE_EXTENSIONS);
    return type;
}

// Looks at the name before the contents, so an unsupported extension is reported without reading
// the file.
DiskImage read_image(const std::string& path) {
    const ImageType type = known_type(path);
    DiskImageResult result = disk_image_from_file(type, read_file(path));
    if (!result.error.empty()) throw Failure("\"" + path + "\": " + result.error);
    // The image is a member of a local, which a plain return would copy; the move hands its data
    // over instead.
    return std::move(result.image);
}

// The output name is checked first, so a bad extension there ends the run before the input is
// read. The output is touched only once the whole new image exists in memory.
void convert(const std::string& in_path, const std::string& out_path, bool force) {
    const ImageType out_type = known_type(out_path);
    const DiskImage image = read_image(in_path);
    const FileResult file = file_from_disk_image(out_type, image);
    if (!file.error.empty()) throw Failure("\"" + out_path + "\": " + file.error);
    write_output(out_path, file.bytes, force ? ExistingFile::replace : ExistingFile::keep);
}

// "none", or the physical sectors of each track that do not decode, track by track.
std::string failures(const std::vector<uint16_t>& masks, int sectors) {
    std::string text;
    for (std::size_t t = 0; t < masks.size(); ++t) {
        std::string missing;
        for (int p = 0; p < sectors; ++p) {
            // Bit p stands for physical sector p, and the shift binds tighter than the mask. With
            // 16 sectors, a mask of $FFF7 on track 0 lacks only bit 3 and yields the line "track
            // 0: 3".
            if (masks[t] >> p & 1) continue;
            missing += ' ';
            missing += std::to_string(p);
        }
        if (missing.empty()) continue;
        text += "\n  track ";
        text += std::to_string(t);
        text += ':';
        text += missing;
    }
    // Both results bring their own separator, since info prints them directly after a colon: a
    // space before "none", a line break before each track.
    return text.empty() ? " none" : text;
}

int count_good(const std::vector<uint16_t>& masks) {
    int count = 0;
    // Counts every set bit without knowing the layout, so $FFFF adds 16 and $1FFF adds 13.
    for (uint16_t mask : masks)
        count += __builtin_popcount(mask);
    return count;
}

void info(const std::string& path) {
    const DiskImage image = read_image(path);
    // A nibble image does not say how its tracks are laid out: the layout with more good
    // sectors counts.
    bool thirteen = image.content == DiskImage::Content::sectors_13;
    std::vector<uint16_t> masks = decodable_sectors(image, thirteen);
    if (image.content == DiskImage::Content::nibbles) {
        const std::vector<uint16_t> as_13 = decodable_sectors(image, true);
        // Only a strictly higher count switches the layout. On a tie, such as a blank image where
        // neither layout decodes anything, the 16-sector reading stays.
        if (count_good(as_13) > count_good(masks)) {
            masks = as_13;
            thirteen = true;
        }
    }
    const int sectors = thirteen ? SECTORS_13 : SECTORS_16;
    const int good = count_good(masks);
    std::cout << "format: " << image.description << "\n"
              << "tracks: " << image.tracks << "\n"
              << "sectors that decode: " << good << " of " << image.tracks * sectors << " ("
              << sectors << " a track)\n"
              << "sectors that do not decode (physical numbers):" << failures(masks, sectors)
              << "\n";
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Converts Apple ][ disk images between their formats (.dsk, .do, .po, .d13, "
                 ".nib, .2mg, .2img; .woz as input) and tells what an image holds."};
    // Exactly one subcommand must be given. The subcommands can therefore share in_path and
    // out_path, and the last else of the dispatch below can only mean denibblize.
    app.require_subcommand(1);
    std::string in_path;
    std::string out_path;
    bool thirteen = false;
    for (const char* name : {"nibblize", "denibblize"}) {
        CLI::App* command =
            app.add_subcommand(name, std::string(name) == "nibblize"
                                         ? "Sector image to nibble image (6656 bytes a track)"
                                         : "Nibble image to sector image");
        command->add_option("IN", in_path, "Input image")->required();
        command->add_option("OUT", out_path, "Output image")->required();
        command->add_flag("--13", thirteen, "13-sector tracks instead of 16");
    }
    CLI::App* convert_command =
        app.add_subcommand("convert", "Image to image, the formats by the file names' "
                                      "extensions; an existing OUT is replaced only with --force");
    convert_command->add_option("IN", in_path, "Input image")->required();
    convert_command->add_option("OUT", out_path, "Output image")->required();
    bool force = false;
    convert_command->add_flag("--force", force, "Replace OUT when it exists");
    CLI::App* info_command =
        app.add_subcommand("info", "The format, the tracks and which sectors decode");
    info_command->add_option("IMAGE", in_path, "Image")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 reports help requests through the same exception type; exit prints the fitting
        // text and returns 0 for them. Its various error codes are folded into one.
        const int code = app.exit(error);
        return code == 0 ? 0 : EXIT_BAD_INPUT;
    }
    try {
        if (convert_command->parsed()) {
            convert(in_path, out_path, force);
        } else if (info_command->parsed()) {
            info(in_path);
        } else if (app.got_subcommand("nibblize")) {
            const auto input = read_input(in_path, thirteen ? TRACK_BYTES_13 : TRACK_BYTES_16);
            write_output(out_path, nibblize(input, thirteen));
        } else {
            // The input is measured in nibble tracks whatever --13 says; here the flag affects
            // only the decoding, while for nibblize it also sets the expected input size.
            const auto input = read_input(in_path, NIBBLE_TRACK_BYTES);
            write_output(out_path, denibblize(input, thirteen));
        }
    } catch (const Failure& failure) {
        std::cerr << "kelvaron-disk: " << failure.what() << "\n";
        return EXIT_BAD_INPUT;
    } catch (const std::exception& error) {
        std::cerr << "kelvaron-disk: " << error.what() << "\n";
        return EXIT_BAD_INPUT;
    }
    return 0;
}
