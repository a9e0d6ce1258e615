#include "debug/symbols.h"

#include "support/machine_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace kelvaron::debug {
namespace {

const std::string program_dir = KELVARON_DEBUG_PROGRAM_DIR;
const std::string source_dir = KELVARON_DEBUG_SOURCE_DIR;

// The 1-based number of the first line of a test source that holds the text.
int line_of(const std::string& file, const std::string& text) {
    std::ifstream in(source_dir + "/" + file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
        if (line.find(text) != std::string::npos) return number;
    ADD_FAILURE() << text << " not in " << file;
    return 0;
}

class Symbols : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(load_symbols(debug, program_dir + "/debug_program.dbg"), std::nullopt);
        ASSERT_EQ(load_symbols(labels, program_dir + "/debug_program.lbl"), std::nullopt);
    }
    SymbolTable debug, labels;
};

TEST_F(Symbols, BothFilesGiveTheSameLabelsAndPreferTheProgramsOwnNames) {
    for (const char* name : {"_main", "_counter", "_twice"}) {
        SCOPED_TRACE(name);
        const std::optional<uint16_t> address = address_of(labels, name);
        ASSERT_TRUE(address);
        EXPECT_EQ(address_of(debug, name), address);
        // _counter shares its address with the linker's __BSS_RUN__ and others.
        EXPECT_EQ(label_at(labels, *address), name);
    }
    EXPECT_EQ(label_at(labels, 0xFFFF), std::nullopt);
}

TEST_F(Symbols, AnAddressMapsToItsSourceLineAndBack) {
    // main has no prologue: its first byte is the call's.
    const uint16_t main = *address_of(debug, "_main");
    const int call = line_of("debug_program.c", "    bump();");
    const std::optional<SourceLocation> at_main = source_of(debug, main);
    ASSERT_TRUE(at_main);
    EXPECT_EQ(at_main->file, "debug_program.c"); // the C line, not the compiler's assembler
    EXPECT_EQ(at_main->line, call);

    // An editor names the file by its whole path; main's own line made no code, so its
    // breakpoint moves to the call.
    const std::optional<LineAddresses> at_call = addresses_of_line(
        debug, source_dir + "/debug_program.c", line_of("debug_program.c", "int main(void)"));
    ASSERT_TRUE(at_call);
    EXPECT_EQ(at_call->line, call);
    EXPECT_EQ(at_call->addresses, std::vector<uint16_t>{main});

    const int store = line_of("debug_program.c", "counter = twice");
    const std::optional<LineAddresses> at_store =
        addresses_of_line(debug, "debug_program.c", store);
    ASSERT_TRUE(at_store);
    EXPECT_EQ(at_store->addresses,
              std::vector<uint16_t>{static_cast<uint16_t>(main + 3)}); // after JSR

    // The label's own line made no code: the breakpoint moves to the next line that did.
    const std::optional<LineAddresses> twice =
        addresses_of_line(debug, "debug_helper.s", line_of("debug_helper.s", "_twice:"));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->line, line_of("debug_helper.s", "asl"));
    EXPECT_EQ(twice->addresses, std::vector<uint16_t>{*address_of(debug, "_twice")});
    EXPECT_EQ(source_of(debug, *address_of(debug, "_twice"))->line, twice->line);

    // Names match only at a '/'.

    EXPECT_EQ(addresses_of_line(debug, "debug_helper.s", 1000), std::nullopt);
    EXPECT_EQ(addresses_of_line(debug, "_helper.s", twice->line), std::nullopt);
}

TEST(SymbolFiles, ErrorsNameTheFileAndLine) {
    test::ScratchFolder folder;
    std::ofstream("bad.lbl") << "al 000803 .main\nal 0803 main\n";
    std::ofstream("bad.dbg") << "version\tmajor=2,minor=0\nfile\tid=0,name=\"a.s\n";
    std::ofstream("dangling.dbg") << "version\tmajor=2,minor=0\nline\tid=0,file=0,line=1,span=0\n";
    const struct {
        const char* file;
        const char* error;
    } cases[] = {
        {"bad.lbl", "bad.lbl:2: not a label line (al ADDRESS .NAME)"},
        {"bad.dbg", "bad.dbg:2: not a debug record (KIND\\tKEY=VALUE,...)"},
        {"dangling.dbg", "dangling.dbg: a line record names a missing file"},
        {"missing.dbg", "missing.dbg: cannot be read"},
    };
    for (const auto& c : cases) {
        SymbolTable table;
        EXPECT_EQ(load_symbols(table, c.file), c.error);
    }
}

} // namespace
} // namespace kelvaron::debug
