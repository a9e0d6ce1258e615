// Save state loading on crafted states whose size and CRC are right. The start is a valid
// state of a started machine that has booted the demo (drive 1) with a ProDOS-order image of
// its own in drive 2; the input's bytes overwrite its small fields in file order: everything
// but the memory image, the adapter's planes, the Language Card's RAM and ROM copy, the
// drives' nibble buffers and all but the first bytes of each image name and of the name
// buffer. A load must either refuse and leave the machine as it was, or leave a machine that
// saves, runs on for a moment and saves again (unless the run quit it).
#include "machine/save_state.h"
#include "cards/disk/disk_state.h"
#include "machine/emulator.h"
#include "machine/state_file.h"
#include "sandbox.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <zlib.h>

using namespace kelvaron;

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

constexpr char DRIVE_2_IMAGE[] = "state.po";
constexpr uint64_t BOOT_MS = 3000;
constexpr uint64_t RUN_MS = 30;
// The bytes of an image name that the input reaches: enough for another name of any type.
constexpr std::size_t NAME_BYTES = 16;
constexpr std::size_t LANGUAGE_CARD_SWITCHES = 5;
// The controller's selected drive, nibble timing and type settings, before its name buffer.
constexpr std::size_t CONTROLLER_NUMBERS = 1 + 5 + 2;
// A drive's fields between its name and its nibble buffer.
constexpr std::size_t DRIVE_NUMBERS = 1 + 1 + 1 + 1 + 2 + 2 + 2 + 1 + 1 + 8 + 4;

// A stretch of the file that the input overwrites.
struct Span {
    std::size_t at;
    std::size_t size;
};

struct Template {
    Bytes state;
    std::vector<Span> spans;
    Bytes drive_1_image;
    Bytes drive_2_image;
};

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "save_state: %s\n", what.c_str());
    std::abort();
}

uint32_t get32(const Bytes& file, std::size_t at) {
    return static_cast<uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                 static_cast<uint32_t>(file[at + 3]) << 24);
}

void put32(Bytes& file, std::size_t at, uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        file[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The CRC at the end made right again after the input's bytes went in.
void reseal(Bytes& file) {
    const std::size_t body = file.size() - STATE_CRC_SIZE;
    put32(file, body, static_cast<uint32_t>(::crc32_z(0L, file.data(), body)));
}

Bytes read_all(const std::string& name) {
    std::error_code error;
    const auto size = fs::file_size(name, error);
    Bytes bytes(error ? 0 : size);
    std::ifstream(name, std::ios::binary)
        .read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void write_all(const std::string& name, const Bytes& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The small fields of a slot's section, whose first byte is the card type.
void slot_spans(std::size_t at, std::size_t size, uint8_t card, std::vector<Span>& spans) {
    switch (static_cast<Card>(card)) {
    case Card::language_card: spans.push_back({at, 1 + LANGUAGE_CARD_SWITCHES}); return;
    case Card::disk_ii: {
        const std::size_t drive_size = 1 + IMAGE_NAME_SIZE + DRIVE_NUMBERS + NIBBLE_BUFFER_SIZE;
        if (size != 1 + CONTROLLER_NUMBERS + IMAGE_NAME_BUFFER_SIZE + DRIVE_COUNT * drive_size)
            finding("a Disk II section of " + std::to_string(size) + " bytes: update the spans");
        spans.push_back({at, 1 + CONTROLLER_NUMBERS + NAME_BYTES});
        std::size_t drive = at + 1 + CONTROLLER_NUMBERS + IMAGE_NAME_BUFFER_SIZE;
        for (int n = 0; n < DRIVE_COUNT; ++n, drive += drive_size) {
            spans.push_back({drive, 1 + NAME_BYTES});
            spans.push_back({drive + 1 + IMAGE_NAME_SIZE, DRIVE_NUMBERS});
        }
        return;
    }
    case Card::empty:
    case Card::super_serial_card: spans.push_back({at, size}); return;
    }
    finding("an unknown card type in a valid state");
}

// Every section but the two memory blocks, less the big blocks of the slots.
std::vector<Span> small_fields(const Bytes& state) {
    std::vector<Span> spans;
    const std::size_t end = state.size() - STATE_CRC_SIZE;
    for (std::size_t at = STATE_HEADER_SIZE; at < end;) {
        const std::string tag(state.begin() + static_cast<std::ptrdiff_t>(at),
                              state.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const std::size_t size = get32(state, at + 4);
        const std::size_t fields = at + SECTION_HEADER_SIZE;
        if (tag.starts_with("SLT"))
            slot_spans(fields, size, state[fields], spans);
        else if (tag != "MEM " && tag != "AMEM")
            spans.push_back({fields, size});
        at = fields + size;
    }
    return spans;
}

Template make_template() {
    Template t;
    t.drive_1_image = read_all("AADisk6.dsk");
    t.drive_2_image = t.drive_1_image;
    write_all(DRIVE_2_IMAGE, t.drive_2_image);
    fuzz::StartedMachine started;
    Emulator emulator(started.m());
    if (!emulator.insert_disk(6, 1, DRIVE_2_IMAGE).ok) finding("drive 2 takes no image");
    emulator.run_milliseconds(BOOT_MS);
    const StateOutcome saved = encode_state(started.m(), t.state);
    if (!saved.ok()) finding("the template cannot be saved: " + saved.error);
    t.spans = small_fields(t.state);
    return t;
}

const Template& state_template() {
    static const Template t = make_template();
    return t;
}

// The images as the template found them: a loaded state may have written to them (as root
// even to the write-protected one), and every input starts from the same files.
void restore_images(const Template& t) {
    if (read_all("AADisk6.dsk") != t.drive_1_image) write_all("AADisk6.dsk", t.drive_1_image);
    if (read_all(DRIVE_2_IMAGE) != t.drive_2_image) write_all(DRIVE_2_IMAGE, t.drive_2_image);
}

Bytes crafted(const Template& t, const uint8_t* data, std::size_t size) {
    Bytes state = t.state;
    std::size_t used = 0;
    for (const Span& span : t.spans)
        for (std::size_t i = 0; i < span.size && used < size; ++i)
            state[span.at + i] = data[used++];
    reseal(state);
    return state;
}

Bytes saved_or_finding(Machine& m, const char* when) {
    Bytes file;
    if (const StateOutcome outcome = encode_state(m, file); !outcome.ok())
        finding(std::string("no save ") + when + ": " + outcome.error);
    return file;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::enter_sandbox(argc, argv);
    state_template();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const Template& t = state_template();
    restore_images(t);
    fuzz::StartedMachine started;
    Machine& m = started.m();
    const Bytes before = saved_or_finding(m, "before the load");
    const StateOutcome loaded = decode_state(m, crafted(t, data, size));
    if (!loaded.ok()) {
        if (saved_or_finding(m, "after a refused load") != before)
            finding("a refused load (" + loaded.error + ") changed the machine");
        return 0;
    }
    saved_or_finding(m, "after the load");
    Emulator emulator(m);
    emulator.run_milliseconds(RUN_MS);
    if (emulator.running()) saved_or_finding(m, "after a run");
    return 0;
}
