// The drive panels and the name editor: the file name field, the type word, changing a
// drive's image by typing a new name, and the editor's bounds.
#include "panels/panel_fixture.h"

#include "bus/memory.h"
#include "cards/disk/drives.h"
#include "panels/panel_texts.h"
#include "panels/panels.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace kelvaron::test {
namespace {

// The tests fill the image name buffer directly or type a name as scan codes, let PanelMachine run
// the panel or the editor alone, and compare the panel text, the buffer, the drive's state or the
// host's output. The text tests build the panel text from machine state without pressing keys. The
// editor tests work on the name buffer with no disk files set up. The file tests start from a
// folder of images and an initialised disk card, and look at the drive after the last Escape has
// closed the panels.
void set_buffer(Machine& m, const std::string& name) {
    // The fill supplies the terminator that the copy leaves out and wipes the tail of a longer
    // earlier name. The name must be shorter than the buffer, since buffer() reads up to the first
    // zero.
    main_disk(m).image_name_buffer.fill('\0');
    std::memcpy(main_disk(m).image_name_buffer.data(), name.data(), name.size());
}

std::string buffer(Machine& m) {
    return main_disk(m).image_name_buffer.data();
}

std::string name_field(Machine& m) {
    return drive_panel_text(m, 0).substr(DRIVE_PANEL_NAME_FIELD, NAME_FIELD_LENGTH);
}

std::string letters(int count) {
    // Letters wrap after Z, so letters(30) is A to Z followed by ABCD. The end of a long name can
    // thus be told from its start.
    std::string name;
    for (int i = 0; i < count; ++i)
        name += static_cast<char>('A' + i % 26);
    return name;
}

TEST(DrivePanelText, FieldShowsTheNameEndPaddedWithSpaces) {
    PanelMachine p;
    set_buffer(p.m(), "AADisk6.dsk");
    // The field is 21 characters wide: 11 of name and 10 spaces here. A longer name keeps its last
    // 20 characters, so of 30 letters the first 10 drop out and one space still follows.
    EXPECT_EQ(name_field(p.m()), "AADisk6.dsk          ");
    const std::string thirty = letters(30);
    set_buffer(p.m(), thirty);
    EXPECT_EQ(name_field(p.m()), thirty.substr(10) + " ");
    set_buffer(p.m(), "");
    EXPECT_EQ(name_field(p.m()), std::string(21, ' '));
}

TEST(DrivePanelText, DigitAndTypeWordAreFilledIn) {
    PanelMachine p;
    Machine& m = p.m();
    // The drive index counts from 0 and the title from 1, so index 1 must read Drive 2.
    EXPECT_NE(drive_panel_text(m, 1).find("-> Disk Slot 6, Drive 2 Control Panel <-\r\n"),
              std::string::npos);
    const std::string text = drive_panel_text(m, 0);
    const std::size_t item = text.find("2> Set Image type to NYBBLE");
    ASSERT_NE(item, std::string::npos);
    // The item is 27 characters long, and its line must still end 40 columns after its start. A
    // type word of another length has to leave that width unchanged.
    EXPECT_EQ(text.substr(item + 40, 2), "\r\n");
    // The word names the type the item would switch to, not the present one: with nibbles set, the
    // panel offers NORMAL.
    main_disk(m).image_format_setting[0] = FORMAT_NIBBLES;
    EXPECT_NE(drive_panel_text(m, 0).find("Set Image type to NORMAL"), std::string::npos);
}

struct EditorCase {
    const char* what;
    std::string start;
    std::vector<uint8_t> keys;
    std::string result;
};

class NameEditor : public ::testing::TestWithParam<EditorCase> {};

TEST_P(NameEditor, EditsTheBufferWithinItsRules) {
    const EditorCase& c = GetParam();
    PanelMachine p;
    set_buffer(p.m(), c.start);
    p.keys(c.keys);
    // This returns once the editor has left its screen. Keys that don't end the edit make the
    // fixture throw PanelStillWaiting instead of hanging.
    p.edit_name();
    EXPECT_EQ(buffer(p.m()), c.result);
}

// Each key list ends in Return, which closes the editor once the name isn't empty. In the first
// case the opening Return has to be ignored, otherwise the A would never reach the buffer. The two
// 63-letter cases pin the upper bound from both sides: X is refused, yet a backspace still brings
// the name down to 62.
INSTANTIATE_TEST_SUITE_P(
    Keys, NameEditor,
    ::testing::Values(
        EditorCase{"enter on an empty name does nothing", "", {SC_RETURN, SC_A, SC_RETURN}, "A"},
        EditorCase{
            "escape space and tab are ignored", "AB", {SC_ESC, SC_SPACE, SC_TAB, SC_RETURN}, "AB"},
        EditorCase{"backspace on an empty name", "", {SC_BACKSPACE, SC_B, SC_RETURN}, "B"},
        EditorCase{"left arrow deletes", "AB", {SC_KP4, SC_RETURN}, "A"},
        EditorCase{"63 characters take no more", letters(63), {SC_X, SC_RETURN}, letters(63)},
        EditorCase{
            "63 characters still delete", letters(63), {SC_BACKSPACE, SC_RETURN}, letters(62)}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "left
        // arrow deletes" becomes "left_arrow_deletes". The cast keeps isalnum away from negative
        // values, for which it is undefined.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(NameEditorWindow, FortyCharactersShowTheirLastThirtySevenEndingInTheSpinnerCell) {
    PanelMachine p;
    Machine& m = p.m();
    const std::string forty = letters(40);
    set_buffer(m, forty);
    p.keys({SC_RETURN});
    p.edit_name();
    const auto& line = m.panels.window_line;
    // The window holds the last 37 of the 40 letters, starting at index 3. Only 36 are compared
    // because the spinner has taken the cell of the last one; two spaces and a carriage return
    // follow it.
    EXPECT_EQ(std::string(line.data(), 36), forty.substr(3, 36));
    EXPECT_EQ(std::string(line.data() + 37, 3), "  \r");
}

TEST(NameEditorWindow, ATypedCharacterShowsUntilTheSpinnerSteps) {
    PanelMachine p;
    Machine& m = p.m();
    set_buffer(m, "AB");
    p.keys({SC_X});
    std::size_t printed_x = std::string::npos;
    // Being set, on_idle replaces the keystroke feeding, so this function decides when keys
    // arrive. It first sends X when the latch is free and waits until the line with X has been
    // printed. After that it waits for the spinner to overwrite the X.
    p.on_idle = ([&](Machine& machine) {
        const std::string& out = p.host().captured_stdout();
        if (printed_x == std::string::npos) {
            printed_x = out.find("ABX  \r");
            if (printed_x == std::string::npos && (keyboard_latch(machine) & 0x80) == 0) {
                keyboard_byte(machine, SC_X);
                keyboard_byte(machine, SC_X | 0x80);
            }
            return;
        }
        // 0x8D is a carriage return with the key-waiting bit set. Latching it only after the cell
        // has changed keeps the editor open long enough to print both forms of the line.
        if (machine.panels.window_line[SPINNER_CELL] != 'X') keyboard_latch(machine) = 0x8D;
    });
    p.edit_name();
    ASSERT_NE(printed_x, std::string::npos);
    // The search starts at the line that showed X, so an AB line with a spinner printed before the
    // key can't satisfy it.
    const std::string after = p.host().captured_stdout().substr(printed_x);
    EXPECT_NE(after.find("AB" + std::string(1, m.panels.window_line[SPINNER_CELL]) + "  \r"),
              std::string::npos);
    EXPECT_EQ(buffer(m), "ABX");
}

// The folder is declared before the machine, so it is made first and outlives it. SetUp writes the
// images before it initialises the disk card, so they exist when the drives are set up. The two
// disk images have the standard size of 35 tracks of 16 sectors of 256 bytes, 143360 in all.
class DrivePanelFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.write("dsk.img", std::vector<uint8_t>(256, 0x60));
        folder.write("AADisk6.dsk", std::vector<uint8_t>(143360, 0x11));
        folder.write("AB", std::vector<uint8_t>(143360, 0x22));
        disk_init(p.m(), 6);
    }
    DiskDrive& drive1() { return main_disk(p.m()).controller.drives[0]; }

    ScratchFolder folder;
    PanelMachine p;
};

TEST_F(DrivePanelFiles, TypingANewNameOpensThatImageOnLeaving) {
    std::vector<uint8_t> keys{digit_key(2), digit_key(1)};
    // Eleven backspaces erase AADisk6.dsk exactly. After the new name, Return ends the edit, the
    // first Escape leaves the drive panel and the second the main menu.
    keys.insert(keys.end(), 11, SC_BACKSPACE);
    keys.insert(keys.end(), {SC_A, SC_B, SC_RETURN, SC_ESC, SC_ESC});
    p.keys(keys);
    p.open_panel();
    EXPECT_STREQ(drive1().image_name.data(), "AB");
    EXPECT_NE(drive1().file, NO_FILE);
    EXPECT_NE(drive1().status & DS_DISK_PRESENT, 0);
}

TEST_F(DrivePanelFiles, TypeChoiceTakesEffectAtTheNextOpening) {
    p.keys({digit_key(2), digit_key(2), SC_ESC, SC_ESC});
    p.open_panel();
    // The panel's setting and the drive's own format are separate fields. The drive's format and
    // track length show that the image was opened again under the new setting.
    EXPECT_EQ(main_disk(p.m()).image_format_setting[0], FORMAT_NIBBLES);
    EXPECT_EQ(drive1().image_format, FORMAT_NIBBLES);
    EXPECT_EQ(drive1().track_bytes, NIBBLE_TRACK_BYTES);
}

TEST_F(DrivePanelFiles, EscapeWithoutChangeReopensTheSameImage) {
    p.keys({digit_key(3), SC_ESC, SC_ESC});
    p.open_panel();
    // Digit 3 leads to the second drive. No BBDisk6.dsk is written by SetUp, so only its name is
    // checked, while the first drive must still have its file open.
    EXPECT_STREQ(main_disk(p.m()).controller.drives[1].image_name.data(), "BBDisk6.dsk");
    EXPECT_STREQ(drive1().image_name.data(), "AADisk6.dsk");
    EXPECT_NE(drive1().file, NO_FILE);
}

// A host hands over every key that came since it last looked, all at once: the panels take
// them one after the other, none replacing the one before.
TEST_F(DrivePanelFiles, KeysArrivingTogetherAreAllTaken) {
    const std::string name = letters(30);
    std::vector<uint8_t> burst{digit_key(2), digit_key(1)};
    burst.insert(burst.end(), 11, SC_BACKSPACE);
    for (const char c : name)
        burst.push_back(sc_letter(c));
    burst.insert(burst.end(), {SC_RETURN, SC_ESC, SC_ESC});
    int idles = 0;
    p.on_idle = [&](Machine& m) {
        // The first idle turn delivers all 46 keystrokes as 92 press and release codes, without
        // looking at the latch as the fixture's own feeding does. The later turns add nothing, so
        // a lost Return or Escape would leave the panel waiting.
        if (idles++ == 0) {
            for (const uint8_t scan : burst) {
                keyboard_byte(m, scan);
                keyboard_byte(m, static_cast<uint8_t>(scan | 0x80));
            }
        }
        // The limit turns a lost key into a failed test instead of an endless loop.
        if (idles > 1000) throw PanelStillWaiting();
    };
    p.open_panel();
    EXPECT_EQ(drive1().image_name.data(), name);
    EXPECT_FALSE(panel_open(p.m()));
}

// The Apple's Caps Lock is on at start: a name typed in the panel arrives in capitals. It is
// looked up as DOS would, without regard to case, the exact name first; a name that opens
// nothing says why.
struct TypedNameCase {
    const char* what;
    const char* typed;  // letters, '/' and '.'
    uint8_t first_byte; // 0: no image opened
    const char* said;
};

class DrivePanelTypedNames : public DrivePanelFiles,
                             public ::testing::WithParamInterface<TypedNameCase> {};

TEST_P(DrivePanelTypedNames, AreFoundInAnyCaseTheExactNameFirst) {
    std::filesystem::create_directory("disks");
    folder.write("disks/game.po", std::vector<uint8_t>(143360, 0x33));
    // These two names differ only in case, and their fill bytes tell which one was opened: typing
    // AB.DSK must give 0x55, not 0x44.
    folder.write("ab.dsk", std::vector<uint8_t>(143360, 0x44));
    folder.write("AB.DSK", std::vector<uint8_t>(143360, 0x55));
    const TypedNameCase& c = GetParam();
    std::vector<uint8_t> keys{digit_key(2), digit_key(1)};
    keys.insert(keys.end(), 11, SC_BACKSPACE);
    for (const char* t = c.typed; *t; ++t)
        keys.push_back(*t == '/' ? SC_SLASH : *t == '.' ? SC_PERIOD : sc_letter(*t));
    keys.insert(keys.end(), {SC_RETURN, SC_ESC, SC_ESC});
    p.keys(keys);
    p.open_panel();
    if (c.first_byte == 0) {
        EXPECT_EQ(drive1().file, NO_FILE);
    } else {
        ASSERT_NE(drive1().file, NO_FILE);
        uint8_t first = 0;
        // The seek makes the check independent of where opening the image left the file position.
        ASSERT_TRUE(p.host().file_seek(drive1().file, 0));
        ASSERT_EQ(p.host().file_read(drive1().file, &first, 1), 1);
        EXPECT_EQ(first, c.first_byte);
    }
    // The whole error output is compared, so a name that opens an image must also leave it empty.
    EXPECT_EQ(p.host().captured_stderr(), c.said);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrivePanelTypedNames,
    ::testing::Values(TypedNameCase{"folder_and_file_in_lower_case", "DISKS/GAME.PO", 0x33, ""},
                      TypedNameCase{"exact_name_first", "AB.DSK", 0x55, ""},
                      TypedNameCase{
                          "missing", "NOPE", 0,
                          "Drive 1: disk image \"NOPE\" cannot be opened: no such file\n"}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
} // namespace kelvaron::test
