// The stand-in system ROM on its own (no disk in the drive): start-up message, then the
// monitor examining, depositing and running code typed at its prompt.
#include "firmware/firmware_fixture.h"

namespace kelvaron::test {
namespace {

class Monitor : public FirmwareFolder {};

TEST_F(Monitor, StartsWithTheBannerAndReportsTheEmptyDrive) {
    run_script("wait 800\ndump-memory memory.bin\n");
    const auto memory = this->memory();
    EXPECT_EQ(text_row(memory, 0), "KELVARON STAND-IN ROM");
    EXPECT_EQ(text_row(memory, 1), "NO DISK IN THE DRIVE");
    EXPECT_EQ(memory[text_row_address(3)], '*' | 0x80) << "the prompt";
}

TEST_F(Monitor, DepositsExaminesAndRunsCode) {
    // LDA #$4B / STA $0310 / LDA #$C1 / STA $0311 / RTS
    run_script("wait 800\n"
               "type 300: A9 4B 8D 10 03 A9 C1 8D 11 03 60\\r\n"
               "type 300.30A\\r\n"
               "type 300G\\r\n"
               "type 310.311\\r\n"
               "wait 100\n"
               "dump-memory memory.bin\n");
    const auto memory = this->memory();
    EXPECT_EQ(memory[0x0300], 0xA9);
    EXPECT_EQ(memory[0x030A], 0x60);
    EXPECT_EQ(text_row(memory, 4), "*300.30A");
    EXPECT_EQ(text_row(memory, 5), "0300- A9 4B 8D 10 03 A9 C1 8D");
    EXPECT_EQ(text_row(memory, 6), "0308- 11 03 60");
    EXPECT_EQ(memory[0x0310], 0x4B) << "the code ran";
    EXPECT_EQ(memory[0x0311], 0xC1);
    EXPECT_EQ(text_row(memory, 7), "*300G") << "and came back to the prompt";
    EXPECT_EQ(text_row(memory, 9), "0310- 4B C1");
}

TEST_F(Monitor, EditsTheLineAndRejectsWhatItDoesNotKnow) {
    run_script("wait 800\n"
               "type 3000\n"
               "key BACKSPACE\n"
               "type : 12\\r\n"
               "type 300\\r\n"
               "type 300Z\\r\n"
               "wait 100\n"
               "dump-memory memory.bin\n");
    const auto memory = this->memory();
    EXPECT_EQ(memory[0x0300], 0x12) << "backspace took the last 0 back";
    EXPECT_EQ(text_row(memory, 5), "0300- 12");
    EXPECT_EQ(text_row(memory, 6), "*300Z");
    EXPECT_EQ(text_row(memory, 7), "?");
}

TEST_F(Monitor, BootCommandWithoutADiskComesBackWithAMessage) {
    for (const char* typed : {"type 6P\\r\n", "type 6\nkey CTRL+P\nkey RETURN\n"}) {
        SCOPED_TRACE(typed);
        run_script(std::string("wait 800\n") + typed + "wait 800\ndump-memory memory.bin\n");
        EXPECT_EQ(text_row(memory(), 4), "NO DISK IN THE DRIVE");
    }
}

TEST_F(Monitor, BootCommandOnASlotWithoutAController) {
    run_script("wait 800\ntype 5P\\r\nwait 100\ndump-memory memory.bin\n");
    EXPECT_EQ(text_row(memory(), 4), "NO DISK CONTROLLER IN THAT SLOT");
}

TEST_F(Monitor, BreakShowsWhereItHappened) {
    run_script("wait 800\ntype 300: EA 00\\r\ntype 300G\\r\nwait 100\ndump-memory memory.bin\n");
    const auto memory = this->memory();
    EXPECT_EQ(text_row(memory, 5), "BRK AT 0301");
    EXPECT_EQ(memory[text_row_address(6)], '*' | 0x80) << "back at the prompt";
}

} // namespace
} // namespace kelvaron::test
