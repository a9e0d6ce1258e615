// Files a load refuses: each is one line on standard error, and the machine goes on exactly as
// it was (its own state, saved before and after the attempt, is the same file).
#include "savestate/state_fixture.h"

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
    {"head off the disk",
     [](File& f) {
         // Slot 6's section: the card type, the controller (selected drive, the five bytes of
         // nibble timing, the two type settings, the name buffer), then drive 1, whose head
         // position follows its format byte, its name, its status and its phase.
         const std::size_t drive_1 =
             section_at(f, "SLT6") + SECTION_HEADER_SIZE + 1 + 1 + 5 + 2 + IMAGE_NAME_BUFFER_SIZE;
         f[drive_1 + 1 + IMAGE_NAME_SIZE + 2] = 200;
         reseal(f);
     },
     "impossible values (slot 6: drive 1: head off the disk)"},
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
