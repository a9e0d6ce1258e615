// The stand-in system ROM on its own (no disk in the drive): start-up message, then the
// monitor's commands typed at its prompt, and the line editing of GETLN and RDCHAR.
#include "firmware/firmware_fixture.h"

#include <functional>

namespace kelvaron::test {
namespace {

// Drives the ROM through scripts: each test has the headless program wait for start-up, type
// commands and dump memory, then checks bytes of RAM and rows of the text screen in that dump. The
// start-up message and its prompt fill rows 0 to 3, so a first command typed without clearing the
// screen sits on row 3 and its answer begins on row 4. Short single cases go in a table of script
// and check pairs, which one test runs in a loop, starting the program anew for each pair.
class Monitor : public FirmwareFolder {};

TEST_F(Monitor, StartsWithTheBannerAndReportsTheEmptyDrive) {
    run_script("wait 800\ndump-memory memory.bin\n");
    const auto memory = this->memory();
    EXPECT_EQ(text_row(memory, 0), "KELVARON STAND-IN ROM");
    EXPECT_EQ(text_row(memory, 1), "NO DISK IN THE DRIVE");
    // The raw byte is compared, not text_row, which drops bit 7: a normal asterisk is 0x2A with
    // bit 7 set, 0xAA, so an inverse or flashing prompt would fail here.
    EXPECT_EQ(memory[text_row_address(3)], '*' | 0x80) << "the prompt";
}

// The eleven bytes typed fill $0300 to $030A, which is why the examine command ends at 30A. The
// program stores two values that are not part of the typed command's target range, so finding $4B
// at $0310 and $C1 at $0311 proves that G ran it.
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
    // Examining breaks its lines at multiples of eight: $0300 to $0307 here, and the three bytes
    // left over on the next row.
    EXPECT_EQ(text_row(memory, 5), "0300- A9 4B 8D 10 03 A9 C1 8D");
    EXPECT_EQ(text_row(memory, 6), "0308- 11 03 60");
    EXPECT_EQ(memory[0x0310], 0x4B) << "the code ran";
    EXPECT_EQ(memory[0x0311], 0xC1);
    EXPECT_EQ(text_row(memory, 7), "*300G") << "and came back to the prompt";
    EXPECT_EQ(text_row(memory, 9), "0310- 4B C1");
}

// The line typed is 3000, a backspace, then a colon and 12. It must reach the monitor as "300:
// 12"; if the backspace only moved the cursor, the byte would go to $3000 and $0300 would stay 0.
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
    // An unknown letter is answered by a question mark on the row below the command.
    EXPECT_EQ(text_row(memory, 7), "?");
}

TEST_F(Monitor, BootCommandWithoutADiskComesBackWithAMessage) {
    // The same command in two spellings, a plain P and Ctrl-P. Both runs share the test's folder,
    // so the dump is read inside the loop, before the next run replaces it.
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
    // $0300 holds a NOP and $0301 the BRK. The 6502 pushes the BRK's address plus two, $0303, so
    // the ROM has to take two off to report 0301.
    run_script("wait 800\ntype 300: EA 00\\r\ntype 300G\\r\nwait 100\ndump-memory memory.bin\n");
    const auto memory = this->memory();
    EXPECT_EQ(text_row(memory, 5), "BRK AT 0301");
    EXPECT_EQ(memory[text_row_address(6)], '*' | 0x80) << "back at the prompt";
}

using Memory = std::vector<uint8_t>;

struct CommandCase {
    const char* name;
    // Has to end with a newline, because the closing wait and dump lines are appended straight
    // after it.
    const char* script; // run after the start-up message
    // Gets the whole dump, indexed by machine address.
    std::function<void(const Memory&)> check;
};

// "\\e@" (Esc @) clears the screen first, so that the typed line is row 0.
const CommandCase command_cases[] = {
    {"Return alone shows on to the end of the line of eight",
     "type \\e@300: 01 02 03 04 05 06 07 08 09\\r\ntype 300\\r\nkey RETURN\n",
     [](const Memory& m) {
         EXPECT_EQ(text_row(m, 2), "0300- 01");
         EXPECT_EQ(text_row(m, 3), "*");
         // Return goes on from $0301 and stops at $0307, where the line of eight ends, so the 09
         // at $0308 is not shown.
         EXPECT_EQ(text_row(m, 4), "0301- 02 03 04 05 06 07 08");
     }},
    {"a colon alone stores on after the last byte stored",
     "type \\e@300: 11 22\\r\ntype : 33\\r\ntype 300.302\\r\n",
     [](const Memory& m) { EXPECT_EQ(text_row(m, 3), "0300- 11 22 33"); }},
    {"move and verify",
     "type \\e@300: 01 02 03\\r\ntype 310<300.302M\\r\ntype 311: 09\\r\n"
     "type 310<300.302V\\r\n",
     [](const Memory& m) {
         EXPECT_EQ(m[0x0310], 0x01);
         EXPECT_EQ(m[0x0311], 0x09);
         EXPECT_EQ(m[0x0312], 0x03);
         // The source address and its byte come first, then the differing byte of the copy in
         // brackets.
         EXPECT_EQ(text_row(m, 4), "0301-02 (09)") << "the one difference";
         EXPECT_EQ(text_row(m, 5), "*");
     }},
    {"L lists twenty instructions", "type \\e@300: A9 4B 60\\r\ntype 300L\\r\nwait 300\n",
     [](const Memory& m) {
         EXPECT_EQ(text_row(m, 2), "0300-  A9 4B     LDA  #$4B");
         EXPECT_EQ(text_row(m, 3), "0302-  60        RTS");
         EXPECT_EQ(text_row(m, 4), "0303-  00        BRK");
         // Two instructions take $0300 to $0302, then eighteen one-byte BRKs run from $0303 to
         // $0314. Twenty rows from row 2 end at row 21.
         EXPECT_EQ(text_row(m, 21), "0314-  00        BRK");
         EXPECT_EQ(text_row(m, 22), "*");
     }},
    {"L alone lists the next twenty",
     "type \\e@300: A9 4B 60\\r\ntype 300L\\r\nwait 300\ntype L\\r\nwait 500\n",
     [](const Memory& m) {
         // The second list and its prompt need 21 rows below row 22, so the screen scrolls up by
         // twenty: row 21 becomes row 1, and the typed L moves from row 22 to row 2.
         EXPECT_EQ(text_row(m, 1), "0314-  00        BRK") << "the first list's last";
         EXPECT_EQ(text_row(m, 2), "*L");
         EXPECT_EQ(text_row(m, 3), "0315-  00        BRK");
         EXPECT_EQ(text_row(m, 22), "0328-  00        BRK");
         EXPECT_EQ(text_row(m, 23), "*");
     }},
    {"Ctrl-E shows the registers, a colon then changes them",
     "type \\e@\nkey CTRL+E\nkey RETURN\ntype : 11 22\\r\nkey CTRL+E\nkey RETURN\n",
     [](const Memory& m) {
         EXPECT_EQ(text_row(m, 1), "A=00 X=00 Y=00 P=00 S=00");
         // Showing the registers leaves the store address at the saved A, so the two bytes after
         // the colon land in A and X.
         EXPECT_EQ(text_row(m, 4), "A=11 X=22 Y=00 P=00 S=00");
     }},
    {"G starts with A, X, Y and P from $45-$48",
     "type 45: 5A\\r\ntype 300: 8D 10 03 60\\r\ntype 300G\\r\n",
     [](const Memory& m) { EXPECT_EQ(m[0x0310], 0x5A); }},
    {"Ctrl-Y calls the JMP at $03F8",
     "type 3F8: 4C 00 03\\r\ntype 300: A9 77 8D 11 03 60\\r\nkey CTRL+Y\nkey RETURN\n",
     [](const Memory& m) { EXPECT_EQ(m[0x0311], 0x77); }},
    {"n Ctrl-P sends the output through slot n's $Cn00",
     // $C500: INC $0311 / JMP COUT1. The empty slot's page is plain memory.
     "type C500: EE 11 03 4C F0 FD\\r\ntype 5\nkey CTRL+P\nkey RETURN\ntype \\e@300\\r\n",
     [](const Memory& m) {
         EXPECT_EQ(m[0x36], 0x00);
         EXPECT_EQ(m[0x37], 0xC5);
         // The three digits, a carriage return and the eight characters of the answer already make
         // 12; prompts only add to that, hence a lower bound.
         EXPECT_GE(m[0x0311], 12) << "the characters went through it";
         EXPECT_EQ(text_row(m, 1), "0300- 00") << "and on to the screen";
     }},
    {"n Ctrl-K takes the input from slot n's $Cn00",
     // $C400: INC $0310 / JMP KEYIN.
     "type C400: EE 10 03 4C 1B FD\\r\ntype 4\nkey CTRL+K\nkey RETURN\ntype 300\\r\n",
     [](const Memory& m) {
         EXPECT_EQ(m[0x38], 0x00);
         EXPECT_EQ(m[0x39], 0xC4);
         // The counter rises once per key asked for, not once per poll, because the waiting
         // happens inside KEYIN.
         EXPECT_EQ(m[0x0310], 5) << "three digits, Return, and the wait for the next key";
     }},
    {"output to a slot without firmware stops at a BRK and comes back to the screen",
     "type 5\nkey CTRL+P\nkey RETURN\n",
     [](const Memory& m) {
         EXPECT_EQ(text_row(m, 4), "BRK AT C500");
         // $FD is the high byte of COUT1, $FDF0. Had the vector stayed at $C500, printing the
         // message would run into the same BRK.
         EXPECT_EQ(m[0x37], 0xFD) << "the screen again";
         EXPECT_EQ(text_row(m, 5), "*");
     }},
    {"OLDRST puts the screen and the keyboard back",
     "type C400: 4C 1B FD\\r\ntype 4\nkey CTRL+K\nkey RETURN\ntype FF59G\\r\n",
     [](const Memory& m) {
         // The code at $C400 is just a jump to $FD1B, so keys still arrive while input is
         // redirected and FF59G can be typed. Afterwards the vector holds $FD1B itself.
         EXPECT_EQ(m[0x38], 0x1B);
         EXPECT_EQ(m[0x39], 0xFD);
         EXPECT_EQ(m[0x32], 0xFF);
     }},
    {"MON beeps and MONZ does not; both end at the prompt", "type FF65G\\r\ntype FF69G\\r\n",
     [](const Memory& m) {
         EXPECT_EQ(text_row(m, 3), "*FF65G");
         EXPECT_EQ(text_row(m, 5), "*FF69G") << "after a carriage return";
         EXPECT_EQ(text_row(m, 7), "*");
     }},
    {"Ctrl-B: no BASIC in this ROM", "type \\e@\nkey CTRL+B\nkey RETURN\n",
     [](const Memory& m) {
         EXPECT_EQ(text_row(m, 1), "THIS ROM HAS NO BASIC");
         EXPECT_EQ(text_row(m, 2), "*");
     }},
    {"the right arrow takes back what the left arrow went over",
     "type \\e@300: 12\nkey BACKSPACE\nkey BACKSPACE\nkey RIGHT\nkey RIGHT\nkey RETURN\n",
     [](const Memory& m) { EXPECT_EQ(m[0x0300], 0x12); }},
    {"Ctrl-X cancels the line", "type \\e@300: 99\nkey CTRL+X\ntype 300\\r\n",
     [](const Memory& m) {
         EXPECT_EQ(text_row(m, 0), "300: 99\\") << "a backslash ends the cancelled line";
         EXPECT_EQ(text_row(m, 1), "*300");
         // The store never ran, since the line was dropped before Return.
         EXPECT_EQ(m[0x0300], 0x00);
     }},
    {"Esc moves the cursor: I J K M stay in escape mode",
     "type \\e@ABC\nkey ESC\ntype JJ\nkey SPACE\ntype X\\r\n",
     [](const Memory& m) {
         // The cursor goes from column 3 to column 1, and the space only leaves escape mode.
         // Moving it does not touch the input line, so screen and line differ from here on.
         EXPECT_EQ(text_row(m, 0), "AX") << "two to the left, X over the B, the rest blanked";
         EXPECT_EQ(text_row(m, 1), "?") << "the line holds ABCX";
     }},
};

TEST_F(Monitor, CommandsAndLineEditing) {
    for (const CommandCase& c : command_cases) {
        SCOPED_TRACE(c.name);
        // The last wait gives the final command time to finish printing before memory is dumped.
        run_script(std::string("wait 800\n") + c.script + "wait 200\ndump-memory memory.bin\n");
        c.check(memory());
    }
}

} // namespace
} // namespace kelvaron::test
