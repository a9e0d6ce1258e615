// Files a load refuses: each is one line on standard error, and the machine goes on exactly as
// it was (its own state, saved before and after the attempt, is the same file).
#include "savestate/state_fixture.h"

#include "cards/disk/image_format.h"
#include "disk/woz_writer.h"
#include "machine/save_state.h"
#include "machine/state_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <zlib.h>

namespace kelvaron::test {
namespace {

using File = std::vector<uint8_t>;

uint32_t get32(const File& file, std::size_t at) {
    return static_cast<uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                 static_cast<uint32_t>(file[at + 3]) << 24);
}

void put32(File& file, std::size_t at, uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        file[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The size in the header and the CRC at the end made right again after an edit.
void reseal(File& file) {
    put32(file, 12, static_cast<uint32_t>(file.size()));
    const std::size_t body = file.size() - STATE_CRC_SIZE;
    put32(file, body, static_cast<uint32_t>(::crc32_z(0L, file.data(), body)));
}

// Where the section's header starts.
std::size_t section_at(const File& file, const std::string& tag) {
    for (std::size_t at = STATE_HEADER_SIZE; at + SECTION_HEADER_SIZE <= file.size();
         at += SECTION_HEADER_SIZE + get32(file, at + 4))
        if (std::string(file.begin() + static_cast<std::ptrdiff_t>(at),
                        file.begin() + static_cast<std::ptrdiff_t>(at + 4)) == tag)
            return at;
    throw std::runtime_error("no section " + tag);
}

std::size_t section_end(const File& file, const std::string& tag) {
    const std::size_t at = section_at(file, tag);
    return at + SECTION_HEADER_SIZE + get32(file, at + 4);
}

void insert(File& file, std::size_t at, const File& bytes) {
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
}

// Byte `offset` of the section's fields.
uint8_t& field(File& file, const std::string& tag, std::size_t offset) {
    return file[section_at(file, tag) + SECTION_HEADER_SIZE + offset];
}

void put16(File& file, std::size_t at, uint16_t value) {
    file[at] = static_cast<uint8_t>(value);
    file[at + 1] = static_cast<uint8_t>(value >> 8);
}

// An edit that sets one byte of a section's fields, then reseals the file.
std::function<void(File&)> set_byte(const char* tag, std::size_t offset, uint8_t value) {
    return [=](File& f) {
        field(f, tag, offset) = value;
        reseal(f);
    };
}

// A Disk II slot's section: the card type, the controller (selected drive, the five bytes of
// nibble timing, the two type settings, the name buffer), then the two drives: format, name,
// status, phase, head, write latch, nibble position, track length, track bytes, sectors per
// track, image open, image size and CRC, the nibble buffer.
constexpr std::size_t DISK_SPEED = 2;
constexpr std::size_t DISK_CYCLES = 3;
constexpr std::size_t CONTROLLER_SIZE = 1 + 1 + 5 + 2 + IMAGE_NAME_BUFFER_SIZE;
constexpr std::size_t DRIVE_SIZE = 1 + IMAGE_NAME_SIZE + 11 + 1 + 8 + 4 + NIBBLE_BUFFER_SIZE;
constexpr std::size_t FORMAT = 0;
constexpr std::size_t STATUS = 1 + IMAGE_NAME_SIZE;
constexpr std::size_t HEAD = STATUS + 2;
constexpr std::size_t POSITION = STATUS + 4;
constexpr std::size_t LENGTH = STATUS + 6;
constexpr std::size_t BYTES = STATUS + 8;
constexpr std::size_t SECTORS = STATUS + 10;

// Where field `offset` of drive `drive` (0 or 1) of slot 6 lies in the file.
std::size_t drive_field(const File& f, int drive, std::size_t offset) {
    return section_at(f, "SLT6") + SECTION_HEADER_SIZE + CONTROLLER_SIZE +
           static_cast<std::size_t>(drive) * DRIVE_SIZE + offset;
}

std::function<void(File&)> set_drive_byte(int drive, std::size_t offset, uint8_t value) {
    return [=](File& f) {
        f[drive_field(f, drive, offset)] = value;
        reseal(f);
    };
}

// The drive's record given a whole layout of its own, its fields agreeing with one another:
// the format, the 13-sector flag, the sectors per track and the track's size.
void give_layout(File& f, int drive, uint8_t format, bool thirteen) {
    f[drive_field(f, drive, FORMAT)] = format;
    uint8_t& status = f[drive_field(f, drive, STATUS)];
    status = static_cast<uint8_t>(thirteen ? status | DS_13_SECTOR : status & ~DS_13_SECTOR);
    f[drive_field(f, drive, SECTORS)] = thirteen ? SECTORS_13 : SECTORS_16;
    const bool nibbles = format == FORMAT_NIBBLES;
    put16(f, drive_field(f, drive, LENGTH),
          nibbles    ? NIBBLE_TRACK_BYTES
          : thirteen ? TRACK_LENGTH_13
                     : TRACK_LENGTH_16);
    put16(f, drive_field(f, drive, BYTES),
          nibbles    ? NIBBLE_TRACK_BYTES
          : thirteen ? TRACK_BYTES_13
                     : TRACK_BYTES_16);
    put16(f, drive_field(f, drive, POSITION), 0);
    reseal(f);
}

struct Rejection {
    const char* what;
    std::function<void(File&)> edit;
    const char* reason;
};

const Rejection rejections[] = {
    {"wrong magic", [](File& f) { f[0] = 'X'; }, "not a Kelvaron save state"},
    {"empty file", [](File& f) { f.clear(); }, "the file is cut short (0 bytes)"},
    {"short file", [](File& f) { f.resize(f.size() / 2); }, "(cut short)"},
    {"newer format",
     [](File& f) {
         f[8] = STATE_FORMAT_VERSION + 1;
         reseal(f);
     },
     "by a newer Kelvaron"},
    {"other adapter kind",
     [](File& f) {
         f[10] = static_cast<uint8_t>(AdapterChoice::cga);
         reseal(f);
     },
     "saved on a machine with KELVARON_ADAPTER=cga, this one has ega"},
    {"bad CRC", [](File& f) { f[section_at(f, "MEM ") + 100] ^= 0x01; }, "CRC-32"},
    {"section of the wrong size",
     [](File& f) {
         const std::size_t at = section_at(f, "CPU ");
         insert(f, section_end(f, "CPU "), {0});
         put32(f, at + 4, get32(f, at + 4) + 1);
         reseal(f);
     },
     "section \"CPU \" has 29 bytes, not 28"},
    {"missing section",
     [](File& f) {
         const auto at = static_cast<std::ptrdiff_t>(section_at(f, "BUS "));
         f.erase(f.begin() + at, f.begin() + static_cast<std::ptrdiff_t>(section_end(f, "BUS ")));
         reseal(f);
     },
     "section \"BUS \" is missing"},
    {"unknown section",
     [](File& f) {
         insert(f, f.size() - STATE_CRC_SIZE, {'Z', 'Z', 'Z', 'Z', 0, 0, 0, 0});
         reseal(f);
     },
     "unknown section \"ZZZZ\""},
    {"section twice",
     [](File& f) {
         const std::size_t at = section_at(f, "BUS ");
         insert(f, at,
                File(f.begin() + static_cast<std::ptrdiff_t>(at),
                     f.begin() + static_cast<std::ptrdiff_t>(section_end(f, "BUS "))));
         reseal(f);
     },
     "section \"BUS \" appears twice"},
    {"flag neither 0 nor 1",
     [](File& f) {
         f[section_at(f, "DISP") + SECTION_HEADER_SIZE + 7] = 2; // console_open
         reseal(f);
     },
     "section \"DISP\" holds an impossible value"},
    {"head off the disk", set_drive_byte(0, HEAD, 200),
     "impossible values (slot 6: drive 1: head off the disk)"},
    // Fields of a closed set of values, or that must agree with one another.
    {"event bit in the status", set_byte("CPU ", 6, 0x20 | ST_C),
     "(processor status with the event bit set)"},
    {"unknown event", set_byte("EVNT", 0, 0x04), "(unknown pending event)"},
    {"unknown start option", set_byte("SETT", 0, OPT_DISK_OR_JOY | 0x10),
     "(unknown start options)"},
    {"unknown processor class", set_byte("SETT", 1, 1), "(unknown processor class)"},
    {"joystick setting 2", set_byte("SETT", 2, 2), "(joystick setting out of range)"},
    {"EGA detection off without option C", set_byte("SETT", 3, 0),
     "(EGA detection setting against the start options)"},
    {"command line echo without an end",
     [](File& f) {
         std::fill_n(&field(f, "SETT", 4), COMMAND_LINE_ECHO_SIZE, 'I');
         reseal(f);
     },
     "(command line echo without an end)"},
    {"display flags 0", set_byte("SETT", 260, 0),
     "(display flags of a machine that has not started)"},
    {"unknown display flag", set_byte("SETT", 260, 0x20 | 0x0F), "(unknown display flags)"},
    {"CGA path on an EGA", set_byte("SETT", 260, DF_VIDEO_SET | DF_HOOKS_INSTALLED),
     "(display flags against the adapter)"},
    {"CGA memory on the EGA path",
     [](File& f) {
         put32(f, section_at(f, "DISP") + SECTION_HEADER_SIZE + 1, 0xB8000);
         reseal(f);
     },
     "(adapter memory base against the display path)"},
    {"dual page 2", set_byte("DISP", 5, 2), "(dual page out of range)"},
    {"palette value of seven bits", set_byte("ADPT", 1, 0x40), "(palette register out of range)"},
    {"unknown BIOS CGA mode byte", set_byte("ADPT", 26, 0), "(unknown BIOS CGA mode byte)"},
    {"map mask of five planes", set_byte("ADPT", 27, 0x1F), "(plane selection out of range)"},
    {"read map 4", set_byte("ADPT", 28, 4), "(plane selection out of range)"},
    {"unused keyboard state bit", set_byte("KEYB", 0, 0x08), "(unknown keyboard state)"},
    // The count after the state, the type-ahead flag and the 64 keys; no panel is open.
    {"keys typed ahead with no panel", set_byte("KEYB", 66, 1), "(keys typed ahead with no panel)"},
    {"tick accumulator past its start",
     [](File& f) {
         put16(f, section_at(f, "TIMR") + SECTION_HEADER_SIZE, TICK_ACCUMULATOR_START + 1);
         reseal(f);
     },
     "(tick accumulator out of range)"},
    {"spinner countdown past its period", set_byte("TIMR", 2, 9), "(spinner out of range)"},
    {"spinner cell of another character", set_byte("TIMR", 9, 'x'), "(spinner out of range)"},
    {"unknown joystick flag", set_byte("JOYS", 12, 0x40), "(unknown joystick flags)"},
    {"unused saved keyboard state bit", set_byte("PANL", 3, 0x10),
     "(unknown saved keyboard state)"},
    {"Language Card writing another bank",
     [](File& f) {
         // Switch $B: bank 1 of set A, read and written; the bank 2 of writes is not its own.
         field(f, "SLT0", 1) = 0x0B;
         field(f, "SLT0", 2) = 1;
         field(f, "SLT0", 3) = 1;
         field(f, "SLT0", 4) = 2;
         field(f, "SLT0", 5) = LC_SET_A;
         reseal(f);
     },
     "(slot 0: Language Card writing against its last switch)"},
    {"Language Card RAM shown by a ROM switch",
     [](File& f) {
         field(f, "SLT0", 1) = 0x02;
         field(f, "SLT0", 2) = 0;
         field(f, "SLT0", 3) = 1;
         reseal(f);
     },
     "(slot 0: Language Card RAM shown against its last switch)"},
    {"serial expansion ROM of another slot", set_byte("SLT2", 6, 3),
     "(slot 2: serial expansion ROM slot out of range)"},
    {"serial modem mask", set_byte("SLT2", 3, 0), "(slot 2: serial modem status mask)"},
    {"disk speed 2", set_byte("SLT6", DISK_SPEED, 2), "(slot 6: disk speed flags out of range)"},
    {"negative disk cycle count", set_byte("SLT6", DISK_CYCLES, 0x80),
     "(slot 6: disk cycle count out of range)"},
    {"unknown drive status bit", set_drive_byte(0, STATUS, DS_DISK_PRESENT | 0x80),
     "(slot 6: drive 1: unknown status bits)"},
    {"13 sectors a track with the flag clear", set_drive_byte(0, SECTORS, SECTORS_13),
     "(slot 6: drive 1: sectors per track against the 13-sector flag)"},
    {"a modified track in an empty drive",
     set_drive_byte(1, STATUS, DS_TRACK_LOADED | DS_TRACK_MODIFIED),
     "(slot 6: drive 2: a modified track without an image)"},
    // A layout of its own for the demo's .dsk: each would write back in the wrong places.
    {"13-sector layout for a .dsk", [](File& f) { give_layout(f, 0, FORMAT_SECTORS, true); },
     "(slot 6: drive 1: a 13-sector layout for an image of 16 sectors)"},
    {"nibble layout for a .dsk set to sectors",
     [](File& f) { give_layout(f, 0, FORMAT_NIBBLES, false); },
     "(slot 6: drive 1: an image format other than the drive's setting)"},
    {"another card in a slot",
     [](File& f) {
         f[section_at(f, "SLT5") + SECTION_HEADER_SIZE] = 3; // a Disk II where slot 5 is empty
         reseal(f);
     },
     "section \"SLT5\" has 1 bytes"},
};

class Rejections : public StartedMachine {
  protected:
    File saved_state() {
        File file;
        EXPECT_TRUE(encode_state(m(), file).ok());
        return file;
    }
};

TEST_F(Rejections, EachIsOneLineAndTheMachineGoesOnAsItWas) {
    script(boot_demo_script());
    const File good = saved_state();
    for (const Rejection& rejection : rejections) {
        SCOPED_TRACE(rejection.what);
        File bad = good;
        rejection.edit(bad);
        folder.write("bad.kvs", bad);
        const std::size_t said = host->captured_stderr().size();
        script("load-state bad.kvs");
        const std::string line = host->captured_stderr().substr(said);
        EXPECT_EQ(line.rfind("Cannot load the state bad.kvs: ", 0), 0u) << line;
        EXPECT_NE(line.find(rejection.reason), std::string::npos) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        EXPECT_TRUE(saved_state() == good) << "the machine changed";
    }
    script("load-state no-such-file.kvs");
    EXPECT_NE(host->captured_stderr().find("no-such-file.kvs: cannot open the file"),
              std::string::npos);
    EXPECT_TRUE(saved_state() == good);
    script("type 7\ntype OK\nexpect-text LAST KEY CODE: CB");
}

// Every image type opens with the layouts it allows and no other: a state that gives the image
// in drive 2 another layout is refused, so that no write-back lands in the wrong places.
struct TypeCase {
    const char* name;
    std::function<File(const File& demo)> image;
    uint8_t format;
    bool thirteen;
    const char* reason;
};

const TypeCase type_cases[] = {
    {"demo.po", [](const File& demo) { return demo; }, FORMAT_NIBBLES, false,
     "a nibble layout for a sector image"},
    {"blank.nib", [](const File&) { return File(35 * NIBBLE_TRACK_BYTES, 0xFF); }, FORMAT_SECTORS,
     false, "a sector layout for a nibble image"},
    {"blank.d13", [](const File&) { return File(35 * TRACK_BYTES_13, 0); }, FORMAT_SECTORS, false,
     "a 16-sector layout for a 13-sector image"},
    {"demo.2mg",
     [](const File& demo) {
         File image(TWO_IMG_HEADER_BYTES);
         write_two_img_header(TwoImgLayout::dos, image.data());
         image.insert(image.end(), demo.begin(), demo.end());
         return image;
     },
     FORMAT_SECTORS, true, "a 13-sector layout for an image of 16 sectors"},
    {"blank.woz", [](const File&) { return disk_test::woz_image({File(6000, 0xFF)}); },
     FORMAT_SECTORS, false, "a writable or sector layout for a WOZ image"},
};

TEST_F(Rejections, EachImageTypeKeepsItsOwnLayout) {
    for (const TypeCase& type : type_cases) {
        SCOPED_TRACE(type.name);
        folder.write(type.name, type.image(demo_disk()));
        script(std::string("disk 2 ") + type.name);
        const File good = saved_state();
        File bad = good;
        give_layout(bad, 1, type.format, type.thirteen);
        folder.write("bad.kvs", bad);
        const std::size_t said = host->captured_stderr().size();
        script("load-state bad.kvs");
        const std::string line = host->captured_stderr().substr(said);
        EXPECT_NE(line.find(std::string("(slot 6: drive 2: ") + type.reason + ")"),
                  std::string::npos)
            << line;
        EXPECT_TRUE(saved_state() == good) << "the machine changed";
    }
}

// The file resealed without an edit loads, so the edits above fail for their own reasons.
TEST_F(Rejections, TheUneditedFileLoads) {
    script(boot_demo_script());
    File good = saved_state();
    reseal(good);
    folder.write("good.kvs", good);
    script("load-state good.kvs");
    EXPECT_NE(host->captured_stderr().find("State loaded from good.kvs\n"), std::string::npos);
}

} // namespace
} // namespace kelvaron::test
