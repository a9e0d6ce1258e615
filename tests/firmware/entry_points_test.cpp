// The system ROM's entry points on the bare processor: each case loads the ROM and a few
// bytes of memory into kelvaron-6502, calls one entry point from a stub with A, X and Y
// set, and checks the registers and memory that the entry point's contract promises.
#include "firmware/firmware_fixture.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <regex>
#include <sstream>
#include <string_view>

namespace kelvaron::test {
namespace {

// Runs ROM routines from tables of cases, each giving the registers and memory to start from and
// those to expect. run() writes a case's memory blocks to files, adds a small calling stub, and
// has kelvaron-6502 execute it until it loops; check() then compares the printed register line and
// the 64K memory dump with the case. Bytes serves both directions: a block to load before the call
// or a block to find after it. The helpers build such blocks for the text screen, the window, the
// cursor and the graphics state, and the last tests call run() directly because they judge the
// result in their own way.
struct Bytes {
    uint16_t at;
    std::vector<uint8_t> values;
};

// What a case expects of the processor after the call. An empty register is not compared, so a
// case names just those that the entry point promises. The carry needs its own switch because a
// plain bool cannot say "not checked".
struct Registers {
    std::optional<uint8_t> a = {}, x = {}, y = {};
    bool carry_checked = false;
    bool carry = false;
};

// The registers the stub sets before the call.
struct In {
    // The order is A, X, Y, and the tables rely on it: {5, 0x11, 0x22} sets A to 5, X to $11 and Y
    // to $22.
    uint8_t a = 0, x = 0, y = 0;
};

// One call of one entry point. The defaults let a row stop after the registers it sets; a row
// without expectations still checks that the routine returns to the stub with the stack level
// restored.
struct EntryCase {
    const char* name;
    uint16_t entry;
    In in;
    // Loaded in this order, so a later block replaces an earlier one where they overlap.
    std::vector<Bytes> before = {};
    std::vector<Bytes> after = {};
    Registers registers = {};
};

// run() passes this address to the processor as the text "0x1000", so the two must change
// together.
constexpr uint16_t STUB = 0x1000;
// Some tests also place a whole routine here and name HOOK as the entry point.
constexpr uint16_t HOOK = 0x1100;   // a CSW or KSW routine of the case's own
// The vector tests put a loop here instead and look for "pc=1200" in the register line.
constexpr uint16_t RECORD = 0x1200; // where HOOK puts the character it was given

// Entry points (the names programs know them by).
constexpr uint16_t BLTU2 = 0xD39A, TEXT = 0xF399, HGR2 = 0xF3D8, HGR = 0xF3E2, HCLR = 0xF3F2,
                   BKGND = 0xF3F6, HPOSN = 0xF411, HPLOT = 0xF457, HLIN = 0xF53A, HFIND = 0xF5CB,
                   DRAW = 0xF601, XDRAW = 0xF65D, SETHCOL = 0xF6EC;
// COUT jumps through the vector at $36 (CSW) while COUT1 writes to the screen itself. Cases that
// want to see a character before it reaches the screen therefore call a routine that ends in COUT
// and point CSW at HOOK.
constexpr uint16_t PLOT = 0xF800, HLINE = 0xF819, VLINE = 0xF828, CLRSCR = 0xF832, CLRTOP = 0xF836,
                   GBASCALC = 0xF847, NXTCOL = 0xF85F, SETCOL = 0xF864, SCRN = 0xF871,
                   PRNTYX = 0xF940, PRNTAX = 0xF941, PRNTX = 0xF944, PRBLNK = 0xF948,
                   PRBL2 = 0xF94A, PREAD = 0xFB1E, INIT = 0xFB2F, SETTXT = 0xFB39, SETGR = 0xFB40,
                   SETWND = 0xFB4B, TABV = 0xFB5B, BASCALC = 0xFBC1, BELL1 = 0xFBDD,
                   VIDOUT = 0xFBFD, BS = 0xFC10, UP = 0xFC1A, VTAB = 0xFC22, VTABZ = 0xFC24,
                   CLREOP = 0xFC42, HOME = 0xFC58, CR = 0xFC62, LF = 0xFC66, SCROLL = 0xFC70,
                   CLREOL = 0xFC9C, CLEOLZ = 0xFC9E, WAIT = 0xFCA8, NXTA4 = 0xFCB4, NXTA1 = 0xFCBA,
                   RDKEY = 0xFD0C, KEYIN = 0xFD1B, RDCHAR = 0xFD35, CROUT1 = 0xFD8B, CROUT = 0xFD8E,
                   PRBYTE = 0xFDDA, PRHEX = 0xFDE3, COUT = 0xFDED, COUT1 = 0xFDF0, MOVE = 0xFE2C,
                   VERIFY = 0xFE36, SETINV = 0xFE80, SETNORM = 0xFE84, SETKBD = 0xFE89,
                   INPORT = 0xFE8B, SETVID = 0xFE93, OUTPORT = 0xFE95, BELL = 0xFF3A,
                   IOREST = 0xFF3F, IOSAVE = 0xFF4A, IORTS = 0xFF58;
// The BASIC ROM's output helpers and the monitor's disassembler.
constexpr uint16_t CRDO = 0xDAFB, STROUT = 0xDB3A, OUTSP = 0xDB57, OUTQUES = 0xDB5A, OUTDO = 0xDB5C,
                   LINPRT = 0xED24, INSDS1 = 0xF882, INSDS2 = 0xF88E, INSTDSP = 0xF8D0,
                   INSDS3 = 0xF8EA, PCADJ = 0xF953, PRERR = 0xFF2D;
// Zero page cells of the disassembler; the high byte of its PC follows PCL at $3B. $2E has a
// second use in lores_cases, where PLOT leaves its nibble mask.
constexpr uint8_t FORMAT = 0x2E, LENGTH = 0x2F, PCL = 0x3A;

// With hi(), splits an address into the low-byte-first pair that the 6502 expects: $FDF0 becomes
// $F0, $FD.
uint8_t lo(uint16_t value) {
    return static_cast<uint8_t>(value);
}
uint8_t hi(uint16_t value) {
    return static_cast<uint8_t>(value >> 8);
}

// Text: characters with bit 7 set, as the screen holds normal ones.
Bytes text(int row, int column, const std::string& characters) {
    std::vector<uint8_t> values;
    for (char c : characters)
        values.push_back(static_cast<uint8_t>(c | 0x80));
    // The block starts at the row's address plus the column, so text(2, 4, "XX") fills columns 4
    // and 5 of row 2. It must fit in the row: rows that follow on the screen do not follow in
    // memory.
    return {static_cast<uint16_t>(text_row_address(row) + column), values};
}
// Blanks are $A0, not zero, so an expected blank shows that the routine wrote the cell and that it
// did not merely stay empty.
Bytes blanks(int row, int column, int count) {
    return text(row, column, std::string(static_cast<std::size_t>(count), ' '));
}
// The four cells at $20-$23. The second is a width, not a right edge, and the bottom is the row
// after the last one, so the full screen is 0, 40, 0, 24.
Bytes window(uint8_t left, uint8_t width, uint8_t top, uint8_t bottom) {
    return {0x20, {left, width, top, bottom}};
}
const Bytes FULL_WINDOW = window(0, 40, 0, 24);
// CH, CV and BASL/BASH for them in a window whose left edge is `left`.
std::vector<Bytes> cursor(uint8_t ch, uint8_t cv, uint8_t left = 0) {
    // The base address already includes the window's left edge, while CH counts from that edge.
    // cursor(0, 5, 10) therefore gives CH 0 and a base of $0680 + 10 = $068A.
    const uint16_t base = static_cast<uint16_t>(text_row_address(cv) + left);
    return {{0x24, {ch, cv}}, {0x28, {lo(base), hi(base)}}};
}
// For routines that promise the base address but say nothing about CH or CV.
Bytes base_of_row(int row, uint8_t left = 0) {
    const uint16_t base = static_cast<uint16_t>(text_row_address(row) + left);
    return {0x28, {lo(base), hi(base)}};
}
// The screen as the output, normal characters.
const Bytes SCREEN_OUTPUT{0x32, {0xFF}};
// The normal output vector. Without it, a routine that prints through COUT would jump to whatever
// $36 and $37 hold.
const Bytes CSW_TO_SCREEN{0x36, {lo(COUT1), hi(COUT1)}};
// A CSW or KSW routine that records A at RECORD: STA RECORD / RTS.
const Bytes RECORDING_HOOK{HOOK, {0x8D, lo(RECORD), hi(RECORD), 0x60}};

// Flattens several lists into one and keeps their order, which matters because later blocks
// overrule earlier ones when they are loaded.
std::vector<Bytes> join(std::initializer_list<std::vector<Bytes>> parts) {
    std::vector<Bytes> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
// The screen set up for output: full window, normal text through COUT1, cursor at (ch, cv).
std::vector<Bytes> screen_at(uint8_t ch, uint8_t cv, std::vector<Bytes> more = {}) {
    // The case's own blocks come last so that they can replace a default. The inverse and flashing
    // cases depend on this: their $3F or $7F at $32 must land after the $FF of SCREEN_OUTPUT.
    return join({{FULL_WINDOW, SCREEN_OUTPUT, CSW_TO_SCREEN}, cursor(ch, cv), more});
}

// The same interleaving as on the real screen, for either page. Row 100 of page 1 is $2000 + 4 *
// $400 + 4 * $80 + $28 = $3228, the address the HPOSN case expects at $26 as $28, $32.
uint16_t hires_row(int y, uint16_t page = 0x2000) {
    return static_cast<uint16_t>(page + (y % 8) * 0x400 + ((y / 8) % 8) * 0x80 + (y / 64) * 0x28);
}
// Page 1 alone, with a byte column of 0-39: pixel x lies in column x / 7.
uint16_t hires_byte(int y, int column) {
    return static_cast<uint16_t>(hires_row(y) + column);
}
// The high-resolution cursor at (x, y) of page 1 in white, as HPOSN leaves it.
std::vector<Bytes> hires_cursor(int x, int y, uint8_t colour = 0x7F) {
    // The drawing routines start from this state and do not work it out again from x and y, so the
    // parts must agree. For x = 10 the column is 1 and the mask is $80 with bit 3, or $88. The
    // colour is stored unchanged in both $1C and $E4, which suits white; a colour such as $2A
    // becomes $55 in odd columns, as the HPOSN case shows.
    const uint16_t base = hires_row(y);
    return {{0x26, {lo(base), hi(base)}},
            {0x30, {static_cast<uint8_t>(0x80 | 1 << (x % 7))}},
            {0x1C, {colour}},
            {0xE0,
             {lo(static_cast<uint16_t>(x)), hi(static_cast<uint16_t>(x)), static_cast<uint8_t>(y)}},
            {0xE4, {colour, static_cast<uint8_t>(x / 7), 0x20, 1}}}; // HCOLOR, HNDX, HPAG, SCALE
}
// A shape of one byte at $6000 (then the zero that ends it).
Bytes shape(uint8_t byte) {
    // Cases hand the address over as X = $00 and Y = $60. The zero matters, because without an end
    // mark the routine would go on reading vectors from the memory behind it.
    return {0x6000, {byte, 0x00}};
}

// Checks all three registers against the given values. A may differ from what went in: WAIT is
// expected to return 0 and KEYIN the key.
Registers keeps(uint8_t a, uint8_t x, uint8_t y) {
    return {a, x, y};
}
// For routines that keep or set X and Y but promise nothing about A.
Registers xy(uint8_t x, uint8_t y) {
    return {std::nullopt, x, y};
}
Registers only_a(uint8_t a) {
    return {a, std::nullopt, std::nullopt};
}
Registers only_y(uint8_t y) {
    return {std::nullopt, std::nullopt, y};
}
Registers only_x(uint8_t x) {
    return {std::nullopt, x, std::nullopt};
}
// Compares the carry and leaves the three registers out.
Registers carry(bool set) {
    return {std::nullopt, std::nullopt, std::nullopt, true, set};
}

// $11 and $22 are marker values that show a register came back unchanged. Cases place letters on
// both sides of an edge to catch a routine that goes one cell too far: HOME runs in columns 10-19
// of rows 5-9, and of the "XX" at column 9 just the second may be blanked. As a check on the
// addresses, row 23 is $0400 + 7 * $80 + 2 * $28 = $07D0. A cell expected to be zero without
// having been loaded relies on memory starting out clear.
const std::vector<EntryCase> text_cases = {
    {"BASCALC row 5", BASCALC, {5, 0x11, 0x22}, {}, {{0x28, {0x80, 0x06}}}, keeps(5, 0x11, 0x22)},
    {"BASCALC row 23", BASCALC, {23, 0, 0}, {}, {{0x28, {0xD0, 0x07}}}},
    {"GBASCALC row 12",
     GBASCALC,
     {12, 0x11, 0x22},
     {},
     {{0x26, {0x28, 0x06}}},
     keeps(12, 0x11, 0x22)},
    {"VTABZ adds the window's left edge",
     VTABZ,
     {3, 0, 0},
     {window(5, 30, 0, 24)},
     {{0x28, {0x85, 0x05}}}},
    {"VTAB takes the row from CV", VTAB, {0, 0, 0}, {FULL_WINDOW, {0x25, {1}}}, {base_of_row(1)}},
    {"TABV", TABV, {10, 0, 0}, {FULL_WINDOW}, {{0x25, {10}}, base_of_row(10)}},
    {"SETWND: window from row A, cursor on the bottom row",
     SETWND,
     {20, 0, 0},
     {window(5, 10, 3, 7)},
     {window(0, 40, 20, 24), {0x25, {23}}, base_of_row(23)}},
    {"SETTXT: the whole screen",
     SETTXT,
     {0, 0, 0},
     {window(5, 10, 3, 7)},
     {FULL_WINDOW, {0x25, {23}}, base_of_row(23)}},
    {"INIT: the whole screen", INIT, {0, 0, 0}, {window(5, 10, 3, 7)}, {FULL_WINDOW, {0x25, {23}}}},
    {"HOME clears only the window",
     HOME,
     {0, 0x11, 0},
     join({{window(10, 10, 5, 10), text(5, 9, "XX"), text(9, 19, "X"), text(10, 10, "X"),
            text(5, 20, "X")},
           cursor(3, 7, 10)}),
     join({{text(5, 9, "X"), blanks(5, 10, 1), blanks(9, 19, 1), text(10, 10, "X"),
            text(5, 20, "X")},
           cursor(0, 5, 10)}),
     only_x(0x11)},
    {"CLREOL from the cursor",
     CLREOL,
     {0, 0, 0},
     screen_at(5, 2, {text(2, 4, "XX"), text(2, 39, "X")}),
     {text(2, 4, "X"), blanks(2, 5, 1), blanks(2, 39, 1)}},
    {"CLEOLZ from column Y",
     CLEOLZ,
     {0, 0, 30},
     screen_at(0, 2, {text(2, 29, "XX")}),
     {text(2, 29, "X"), blanks(2, 30, 1)}},
    {"CLREOP from the cursor to the window's end",
     CLREOP,
     {0, 0, 0},
     screen_at(35, 22, {text(22, 34, "XX"), text(23, 0, "X")}),
     join({{text(22, 34, "X"), blanks(22, 35, 5), blanks(23, 0, 40)}, cursor(35, 22)})},
    {"COUT1 stores a character and moves on",
     COUT1,
     {0xC1, 0x11, 0x22},
     screen_at(0, 0),
     {text(0, 0, "A"), {0x24, {1}}},
     keeps(0xC1, 0x11, 0x22)},
    {"COUT1 inverse", COUT1, {0xC1, 0, 0}, screen_at(0, 0, {{0x32, {0x3F}}}), {{0x0400, {0x01}}}},
    {"COUT1 flashing", COUT1, {0xC1, 0, 0}, screen_at(0, 0, {{0x32, {0x7F}}}), {{0x0400, {0x41}}}},
    {"COUT1 stores codes below $80 as they are",
     COUT1,
     {0x01, 0, 0},
     screen_at(0, 0),
     {{0x0400, {0x01}}}},
    {"COUT1 at the right edge goes to the next row",
     COUT1,
     {0xC1, 0, 0},
     screen_at(39, 0),
     join({{text(0, 39, "A")}, cursor(0, 1)})},
    {"COUT1 return", COUT1, {0x8D, 0, 0}, screen_at(5, 3), cursor(0, 4)},
    {"COUT1 line feed", COUT1, {0x8A, 0, 0}, screen_at(5, 3), cursor(5, 4)},
    {"COUT1 backspace", COUT1, {0x88, 0, 0}, screen_at(5, 3), {{0x24, {4}}}},
    {"COUT1 bell rings and moves nothing",
     COUT1,
     {0x87, 0x11, 0x22},
     screen_at(5, 3),
     join({{{0x0400, {0x00}}}, cursor(5, 3)}),
     keeps(0x87, 0x11, 0x22)},
    {"VIDOUT stores without the inverse mask",
     VIDOUT,
     {0xC1, 0, 0},
     screen_at(0, 0, {{0x32, {0x3F}}}),
     {text(0, 0, "A")}},
    {"COUT goes through CSW",
     COUT,
     {0xC2, 0, 0},
     {RECORDING_HOOK, {0x36, {lo(HOOK), hi(HOOK)}}},
     {{RECORD, {0xC2}}, {0x0400, {0x00}}}},
    {"BELL is a bell character through COUT",
     BELL,
     {0, 0, 0},
     {RECORDING_HOOK, {0x36, {lo(HOOK), hi(HOOK)}}},
     {{RECORD, {0x87}}}},
    {"CROUT is a return through COUT",
     CROUT,
     {0, 0, 0},
     {RECORDING_HOOK, {0x36, {lo(HOOK), hi(HOOK)}}},
     {{RECORD, {0x8D}}}},
    {"CROUT1 blanks the rest of the row first",
     CROUT1,
     {0, 0, 0},
     screen_at(5, 2, {text(2, 4, "XX")}),
     join({{text(2, 4, "X"), blanks(2, 5, 1)}, cursor(0, 3)})},
    {"CR", CR, {0, 0, 0}, screen_at(5, 3), cursor(0, 4)},
    {"LF on the bottom row scrolls",
     LF,
     {0, 0, 0},
     screen_at(5, 23, {text(23, 0, "Z")}),
     join({{text(22, 0, "Z"), blanks(23, 0, 1)}, cursor(5, 23)})},
    {"SCROLL moves the rows up and blanks the last",
     SCROLL,
     {0, 0x11, 0},
     screen_at(0, 23, {text(0, 0, "A"), text(1, 0, "B"), text(23, 0, "Z")}),
     join({{text(0, 0, "B"), text(22, 0, "Z"), blanks(23, 0, 40)}, cursor(0, 23)}),
     only_x(0x11)},
    {"SCROLL inside a window",
     SCROLL,
     {0, 0, 0},
     join({{window(10, 5, 2, 4), text(2, 10, "A"), text(3, 10, "B"), text(3, 9, "N"),
            text(3, 15, "O")},
           cursor(0, 3, 10)}),
     {text(2, 10, "B"), blanks(3, 10, 5), text(3, 9, "N"), text(3, 15, "O"), {0x25, {3}}}},
    {"BS", BS, {0, 0, 0}, screen_at(3, 5), {{0x24, {2, 5}}}},
    {"BS at the left edge: end of the row above", BS, {0, 0, 0}, screen_at(0, 5), cursor(39, 4)},
    {"UP", UP, {0, 0, 0}, screen_at(3, 5), cursor(3, 4)},
    {"UP on the window's top row stays", UP, {0, 0, 0}, screen_at(3, 0), cursor(3, 0)},
    {"PRBYTE",
     PRBYTE,
     {0x3C, 0x11, 0x22},
     screen_at(0, 0),
     {text(0, 0, "3C"), {0x24, {2}}},
     xy(0x11, 0x22)},
    {"PRHEX", PRHEX, {0x4B, 0x11, 0x22}, screen_at(0, 0), {text(0, 0, "B")}, xy(0x11, 0x22)},
    {"PRNTYX: Y, then X",
     PRNTYX,
     {0x56, 0x34, 0x12},
     screen_at(0, 0),
     {text(0, 0, "1234"), {0x24, {4}}},
     xy(0x34, 0x12)},
    {"PRNTAX: A, then X", PRNTAX, {0x56, 0x34, 0x12}, screen_at(0, 0), {text(0, 0, "5634")}},
    {"PRNTX", PRNTX, {0x56, 0x34, 0x12}, screen_at(0, 0), {text(0, 0, "34"), {0x24, {2}}}},
    {"PRBLNK: three blanks",
     PRBLNK,
     {0, 0, 0},
     screen_at(0, 0, {text(0, 0, "XXXX")}),
     {blanks(0, 0, 3), text(0, 3, "X"), {0x24, {3}}},
     only_x(0)},
    {"PRBL2: X blanks", PRBL2, {0, 5, 0}, screen_at(0, 0), {{0x24, {5}}}, only_x(0)},
    {"BELL1 keeps X and Y", BELL1, {0, 0x11, 0x22}, {}, {}, xy(0x11, 0x22)},
    {"WAIT returns A = 0", WAIT, {0x10, 0x11, 0x22}, {}, {}, keeps(0, 0x11, 0x22)},
    {"SETINV", SETINV, {0, 0, 0}, {}, {{0x32, {0x3F}}}},
    {"SETNORM", SETNORM, {0, 0, 0}, {{0x32, {0x3F}}}, {{0x32, {0xFF}}}},
    {"SETKBD", SETKBD, {0, 0, 0}, {}, {{0x38, {lo(KEYIN), hi(KEYIN)}}}},
    {"INPORT slot 3", INPORT, {3, 0, 0}, {}, {{0x38, {0x00, 0xC3}}}},
    {"SETVID", SETVID, {0, 0, 0}, {}, {{0x36, {lo(COUT1), hi(COUT1)}}}},
    {"OUTPORT slot 2", OUTPORT, {2, 0, 0}, {}, {{0x36, {0x00, 0xC2}}}},
};

// On the bare processor the I/O addresses are plain memory, so a loaded byte acts as a frozen
// device. $C1 at $C000 is a waiting A key with bit 7 set. For PREAD, X picks $C064 or $C065: a
// clear bit 7 ends the count at 0, and one that stays set shows the limit of 255. The hook at HOOK
// is LDA #$C2 / RTS, a key source that does not restore the cell, so RDKEY has to do it.
const std::vector<EntryCase> input_cases = {
    {"KEYIN puts the cell back and returns the key",
     KEYIN,
     {0xC8, 0x11, 2},
     {{0xC000, {0xC1}}, base_of_row(0)},
     {{0x0402, {0xC8}}, {0x4E, {1}}},
     keeps(0xC1, 0x11, 2)},
    {"RDKEY through KSW keeps X and Y",
     RDKEY,
     {0, 0x11, 0x22},
     join({{FULL_WINDOW, {0x38, {lo(KEYIN), hi(KEYIN)}}, {0xC000, {0xC1}}, text(0, 0, "Q")},
           cursor(0, 0)}),
     {text(0, 0, "Q")},
     keeps(0xC1, 0x11, 0x22)},
    {"RDKEY puts back the cell a hook left flashing",
     RDKEY,
     {0, 0, 0},
     join({{FULL_WINDOW, {HOOK, {0xA9, 0xC2, 0x60}}, {0x38, {lo(HOOK), hi(HOOK)}}, text(0, 0, "Q")},
           cursor(0, 0)}),
     {text(0, 0, "Q")},
     only_a(0xC2)},
    {"RDCHAR returns a plain key",
     RDCHAR,
     {0, 0x11, 0x22},
     join({{FULL_WINDOW, {0x38, {lo(KEYIN), hi(KEYIN)}}, {0xC000, {0xC1}}}, cursor(0, 0)}),
     {},
     keeps(0xC1, 0x11, 0x22)},
    {"PREAD counts while the paddle is set", PREAD, {0, 0, 0}, {{0xC064, {0x00}}}, {}, only_y(0)},
    {"PREAD stops at 255", PREAD, {0, 1, 0}, {{0xC065, {0x80}}}, {}, only_y(0xFF)},
};

// The blocks at $3C fill the monitor's pointers in one go: A1, A2, two unused bytes, then A4 at
// $42. NXTA4 compares before it steps: A1 goes from $10FF to $1100, equal to A2, and the carry is
// still clear. For BLTU2, $96 and $94 are the ends of the source and the target, both one past the
// last byte, so four bytes ending below $6102 start at $60FE. The overlapping case needs a copy
// from the top down; from the bottom up, bytes 3 and 4 would be lost. IOSAVE stores $FD as the
// stack pointer because its JSR pushed two bytes.
const std::vector<EntryCase> memory_cases = {
    {"NXTA4: A4 and A1 one on, carry clear below A2",
     NXTA4,
     {0, 0, 0},
     {{0x3C, {0xFF, 0x10, 0x00, 0x11, 0, 0, 0xFF, 0x20}}},
     {{0x3C, {0x00, 0x11}}, {0x42, {0x00, 0x21}}},
     carry(false)},
    {"NXTA1: carry set at A2",
     NXTA1,
     {0, 0, 0},
     {{0x3C, {0x00, 0x11, 0x00, 0x11}}},
     {{0x3C, {0x01, 0x11}}},
     carry(true)},
    {"MOVE copies A1..A2 to A4",
     MOVE,
     {0, 0x11, 0},
     {{0x6000, {1, 2, 3, 4, 5}}, {0x3C, {0x00, 0x60, 0x03, 0x60, 0, 0, 0x00, 0x61}}},
     {{0x6100, {1, 2, 3, 4, 0}}, {0x3C, {0x04, 0x60}}, {0x42, {0x04, 0x61}}},
     xy(0x11, 0)},
    {"VERIFY shows each difference",
     VERIFY,
     {0, 0, 0},
     screen_at(0, 0,
               {{0x6000, {1, 2, 3}},
                {0x6100, {1, 9, 3}},
                {0x3C, {0x00, 0x60, 0x02, 0x60, 0, 0, 0x00, 0x61}}}),
     {text(0, 0, "6001-02 (09)"), {0x25, {1}}}},
    {"BLTU2 moves a block to end below HIGHDS",
     BLTU2,
     {0, 0x11, 0x22},
     {{0x6000, {1, 2, 3, 4}}, {0x9B, {0x00, 0x60}}, {0x96, {0x04, 0x60}}, {0x94, {0x02, 0x61}}},
     {{0x60FE, {1, 2, 3, 4}}, {0x94, {0xFE, 0x60}}, {0x96, {0x00, 0x60}}},
     xy(0x11, 0x22)},
    {"BLTU2 moves up over its own block",
     BLTU2,
     {0, 0, 0},
     {{0x6000, {1, 2, 3, 4}}, {0x9B, {0x00, 0x60}}, {0x96, {0x04, 0x60}}, {0x94, {0x06, 0x60}}},
     {{0x6000, {1, 2, 1, 2, 3, 4}}}},
    {"BLTU2 leaves a block of no bytes",
     BLTU2,
     {0, 0, 0},
     {{0x6000, {1}}, {0x9B, {0x00, 0x60}}, {0x96, {0x00, 0x60}}, {0x94, {0x02, 0x61}}},
     {{0x6000, {1}}, {0x6101, {0}}, {0x94, {0x02, 0x61}}}},
    {"IOSAVE", IOSAVE, {0x11, 0x22, 0x33}, {}, {{0x45, {0x11, 0x22, 0x33}}, {0x49, {0xFD}}}},
    {"IOREST",
     IOREST,
     {0, 0, 0},
     {{0x45, {0x11, 0x22, 0x33, 0x01}}},
     {},
     Registers{0x11, 0x22, 0x33, true, true}},
    {"IORTS", IORTS, {0x11, 0x22, 0x33}, {}, {}, keeps(0x11, 0x22, 0x33)},
};

// Two block rows share a byte, the even row in the low nibble. PLOT at row 4, column 3 therefore
// changes the low half of $0503 and must keep the other: $F0 becomes $F6. NXTCOL steps 6 to 9 in
// both halves, $66 to $99. The clearing cases test the ends of their range: $07F7 is the last cell
// of text row 23, $05F7 the last of row 19, and $0650 the first of row 20, where the text window
// of the mixed screen begins.
const std::vector<EntryCase> lores_cases = {
    {"SETCOL: the colour in both nibbles", SETCOL, {6, 0, 0}, {}, {{0x30, {0x66}}}},
    {"NXTCOL: three colours on", NXTCOL, {0, 0, 0}, {{0x30, {0x66}}}, {{0x30, {0x99}}}},
    {"PLOT an upper block",
     PLOT,
     {4, 0x11, 3},
     {{0x30, {0x66}}, {0x0503, {0xF0}}},
     {{0x0503, {0xF6}}, {0x26, {0x00, 0x05}}, {0x2E, {0x0F}}},
     xy(0x11, 3)},
    {"PLOT a lower block",
     PLOT,
     {5, 0, 3},
     {{0x30, {0x66}}, {0x0503, {0x0F}}},
     {{0x0503, {0x6F}}, {0x2E, {0xF0}}}},
    {"HLINE from Y to H2",
     HLINE,
     {0, 0x11, 2},
     {{0x30, {0x33}}, {0x2C, {5}}},
     {{0x0401, {0x00, 0x03, 0x03, 0x03, 0x03, 0x00}}},
     xy(0x11, 5)},
    {"VLINE from A down to V2",
     VLINE,
     {0, 0x11, 7},
     {{0x30, {0x44}}, {0x2D, {3}}},
     {{0x0407, {0x44}}, {0x0487, {0x44}}, {0x0507, {0x00}}},
     xy(0x11, 7)},
    {"SCRN of a lower block", SCRN, {5, 0, 3}, {{0x0503, {0x60}}}, {}, only_a(6)},
    {"SCRN of an upper block", SCRN, {4, 0, 3}, {{0x0503, {0x60}}}, {}, only_a(0)},
    {"CLRSCR blanks all 48 rows",
     CLRSCR,
     {0, 0x11, 0},
     {{0x0400, {0xFF}}, {0x07F7, {0xFF}}, {0x30, {0x33}}},
     {{0x0400, {0}}, {0x07F7, {0}}, {0x30, {0}}},
     only_x(0x11)},
    {"CLRTOP leaves the four text rows",
     CLRTOP,
     {0, 0, 0},
     {{0x05F7, {0xFF}}, {0x0650, {0xFF}}},
     {{0x05F7, {0}}, {0x0650, {0xFF}}}},
    {"SETGR: black top, window on the last four rows",
     SETGR,
     {0, 0, 0},
     {{0x0400, {0xFF}}, {0x05F7, {0xFF}}, {0x0650, {0xFF}}},
     {{0x0400, {0}}, {0x05F7, {0}}, {0x0650, {0xFF}}, window(0, 40, 20, 24), {0x25, {23}}}},
};

// The argument order differs between routines: HPOSN and HPLOT take y in A and x in X and Y (low,
// high), while HLIN takes x in A and X and y in Y. DRAW and XDRAW take the rotation in A, where 16
// is a quarter turn, and the shape's address in X and Y. Shape $2D holds the vector 101 twice,
// plot and then move right, so from x = 10 it lights bits 3 and 4 of column 1 ($18) and ends at x
// = 12. Scale 2 doubles each step and gives $78. $EA counts the points that were already lit.
const std::vector<EntryCase> hires_cases = {
    {"SETHCOL orange", SETHCOL, {0, 5, 0}, {}, {{0xE4, {0xAA}}}, only_a(0xAA)},
    {"SETHCOL green", SETHCOL, {0, 1, 0}, {}, {{0xE4, {0x2A}}}},
    {"HPOSN: x 275, y 100, an odd column",
     HPOSN,
     {100, 0x13, 0x01},
     {{0xE4, {0x2A, 0, 0x20}}},
     {{0x26, {0x28, 0x32}},
      {0xE0, {0x13, 0x01, 100}},
      {0xE5, {39}},
      {0x30, {0x84}},
      {0x1C, {0x55}}},
     xy(0x13, 39)},
    {"HPOSN on page 2",
     HPOSN,
     {0, 0, 0},
     {{0xE4, {0x2A, 0, 0x40}}},
     {{0x26, {0x00, 0x40}}, {0xE5, {0}}, {0x30, {0x81}}, {0x1C, {0x2A}}}},
    {"HPLOT white",
     HPLOT,
     {0, 0, 0},
     {{0xE4, {0x7F, 0, 0x20}}, {0x2000, {0x7E}}},
     {{0x2000, {0x7F}}}},
    {"HPLOT orange on an odd point",
     HPLOT,
     {0, 1, 0},
     {{0xE4, {0xAA, 0, 0x20}}},
     {{0x2000, {0x82}}}},
    {"HPLOT orange on an even point: only the palette",
     HPLOT,
     {0, 0, 0},
     {{0xE4, {0xAA, 0, 0x20}}},
     {{0x2000, {0x80}}}},
    {"HLIN along a row",
     HLIN,
     {13, 0, 0},
     hires_cursor(0, 0),
     {{0x2000, {0x7F, 0x7F, 0x00}}, {0xE0, {13, 0, 0}}}},
    {"HLIN down a column",
     HLIN,
     {5, 0, 7},
     hires_cursor(5, 0),
     {{hires_row(0), {0x20}}, {hires_row(7), {0x20}}, {hires_row(8), {0x00}}, {0xE2, {7}}}},
    {"HLIN leftwards",
     HLIN,
     {14, 0, 3},
     hires_cursor(20, 3),
     {{hires_byte(3, 2), {0x7F, 0x00}}, {0xE0, {14, 0, 3}}}},
    {"HLIN up and to the left",
     HLIN,
     {0, 0, 0},
     hires_cursor(3, 3),
     {{hires_row(0), {0x01}},
      {hires_row(1), {0x02}},
      {hires_row(2), {0x04}},
      {hires_row(3), {0x08}}}},
    {"HLIN past x 255",
     HLIN,
     {lo(270), hi(270), 5},
     hires_cursor(250, 5),
     {{hires_byte(5, 35), {0x60, 0x7F, 0x7F, 0x1F, 0x00}}, {0xE0, {lo(270), hi(270)}}}},
    {"HFIND",
     HFIND,
     {0, 0, 0},
     {{0x26, {0x28, 0x32}}, {0xE5, {39}}, {0x30, {0x84}}},
     {{0xE0, {0x13, 0x01, 100}}}},
    {"HFIND on page 2's last row",
     HFIND,
     {0, 0, 0},
     {{0x26, {0xD0, 0x5F}}, {0xE5, {0}}, {0x30, {0x81}}},
     {{0xE0, {0, 0, 191}}}},
    {"HCLR clears the page in HPAG",
     HCLR,
     {0, 0, 0},
     {{0xE6, {0x20}}, {0x2000, {0xFF}}, {0x3FFF, {0xFF}}, {0x4000, {0xFF}}, {0x1C, {0x2A}}},
     {{0x2000, {0}}, {0x3FFF, {0}}, {0x4000, {0xFF}}, {0x1C, {0}}}},
    {"BKGND fills the page with HCOLOR1",
     BKGND,
     {0, 0, 0},
     {{0xE6, {0x20}}, {0x1C, {0x2A}}},
     {{0x2000, {0x2A, 0x55}}, {0x3FFE, {0x2A, 0x55}}, {0x4000, {0}}}},
    {"HGR: page 1, cleared",
     HGR,
     {0, 0, 0},
     {{0x2000, {0xFF}}, {0x4000, {0xFF}}},
     {{0xE6, {0x20}}, {0x2000, {0}}, {0x4000, {0xFF}}}},
    {"HGR2: page 2, cleared",
     HGR2,
     {0, 0, 0},
     {{0x2000, {0xFF}}, {0x4000, {0xFF}}},
     {{0xE6, {0x40}}, {0x2000, {0xFF}}, {0x4000, {0}}}},
    {"TEXT: the whole screen as the window",
     TEXT,
     {0, 0, 0},
     {window(5, 10, 3, 7)},
     {FULL_WINDOW, {0x25, {23}}}},
    {"DRAW: plot right twice",
     DRAW,
     {0, 0x00, 0x60},
     join({hires_cursor(10, 10), {shape(0x2D)}}),
     {{hires_byte(10, 1), {0x18}}, {0xE0, {12, 0, 10}}, {0xEA, {0}}}},
    {"DRAW a quarter turn: right becomes down",
     DRAW,
     {16, 0x00, 0x60},
     join({hires_cursor(10, 10), {shape(0x2D)}}),
     {{hires_byte(10, 1), {0x08}}, {hires_byte(11, 1), {0x08}}, {0xE0, {10, 0, 12}}}},
    {"DRAW at scale 2",
     DRAW,
     {0, 0x00, 0x60},
     join({hires_cursor(10, 10), {shape(0x2D), {0xE7, {2}}}}),
     {{hires_byte(10, 1), {0x78}}, {0xE0, {14, 0, 10}}}},
    {"DRAW counts the points already lit",
     DRAW,
     {0, 0x00, 0x60},
     join({hires_cursor(10, 10), {shape(0x2D), {hires_byte(10, 1), {0x08}}}}),
     {{hires_byte(10, 1), {0x18}}, {0xEA, {1}}}},
    {"XDRAW inverts the points",
     XDRAW,
     {0, 0x00, 0x60},
     join({hires_cursor(10, 10), {shape(0x2D), {hires_byte(10, 1), {0x18}}}}),
     {{hires_byte(10, 1), {0x00}}, {0xEA, {2}}}},
    {"DRAW: the last vector of a byte moves without plotting",
     DRAW,
     {0, 0x00, 0x60},
     join({hires_cursor(10, 10), {shape(0x45)}}),
     {{hires_byte(10, 1), {0x08}}, {hires_byte(9, 1), {0x00}}, {0xE0, {12, 0, 9}}}},
    {"DRAW leaves out the zero vectors at a byte's end",
     DRAW,
     {0, 0x00, 0x60},
     join({hires_cursor(10, 10), {shape(0x04)}}),
     {{0xE0, {10, 0, 9}}}},
};

// What an output routine printed: the text at the top left, the cursor just after it.
std::vector<Bytes> printed(const std::string& characters) {
    // The cursor column is taken from the text's length, so a character too many or too few fails
    // even if the visible text matches. The text has to be shorter than a row, or the cursor would
    // wrap.
    return {text(0, 0, characters), {0x24, {static_cast<uint8_t>(characters.size())}}};
}
// Through a recording CSW: the last character sent to COUT.
const std::vector<Bytes> RECORDING_OUTPUT{RECORDING_HOOK, {0x36, {lo(HOOK), hi(HOOK)}}};
// RECORD holds one byte that each new character overwrites, which is why the PRERR case finds the
// bell there and not a letter of ERR.
std::vector<Bytes> recorded(uint8_t character) {
    return {{RECORD, {character}}};
}
// LINPRT takes the high byte in A and the low byte in X, the reverse of STROUT, whose A is the low
// byte of the string's address. $1234 must print as 4660; a swap of the bytes would print 13330.
EntryCase linprt(const char* name, uint16_t number, const std::string& digits) {
    return {name, LINPRT, {hi(number), lo(number), 0}, screen_at(0, 0), printed(digits)};
}

// The STROUT string starts at $60FE, so its third character lies in the next page and the routine
// has to carry into the high byte. The $C5 behind the zero byte would show up as an E and move the
// cursor if printing ran on.
const std::vector<EntryCase> output_cases = {
    linprt("LINPRT 0", 0, "0"),
    linprt("LINPRT 9", 9, "9"),
    linprt("LINPRT 10", 10, "10"),
    linprt("LINPRT keeps the zeros inside a number", 10000, "10000"),
    linprt("LINPRT takes the high byte from A", 0x1234, "4660"),
    linprt("LINPRT 65535", 65535, "65535"),
    {"STROUT up to the zero byte, across a page",
     STROUT,
     {0xFE, 0, 0x60},
     screen_at(0, 0, {{0x60FE, {0xC1, 0xC2, 0xC3, 0xC4, 0x00, 0xC5}}}),
     printed("ABCD")},
    {"CRDO is a return through COUT", CRDO, {0, 0, 0}, RECORDING_OUTPUT, recorded(0x8D)},
    {"OUTSP is a blank through COUT", OUTSP, {0, 0, 0}, RECORDING_OUTPUT, recorded(0xA0)},
    {"OUTQUES is a question mark through COUT",
     OUTQUES,
     {0, 0, 0},
     RECORDING_OUTPUT,
     recorded(0xBF)},
    {"OUTDO sets bit 7", OUTDO, {0x41, 0, 0}, RECORDING_OUTPUT, recorded(0xC1)},
    {"OUTDO keeps X and Y",
     OUTDO,
     {0xC1, 0x11, 0x22},
     screen_at(0, 0),
     printed("A"),
     xy(0x11, 0x22)},
    {"PRERR shows ERR and rings", PRERR, {0, 0, 0}, screen_at(0, 0), printed("ERR")},
    {"PRERR ends with the bell", PRERR, {0, 0, 0}, RECORDING_OUTPUT, recorded(0x87)},
};

// PC at PCL/PCH and the instruction's bytes there.
std::vector<Bytes> instruction_at(uint16_t pc, const std::vector<uint8_t>& bytes) {
    // Loads the instruction and points the disassembler at it. Opcode and operands go in as they
    // lie in memory, with the low byte of an address first.
    return {{PCL, {lo(pc), hi(pc)}}, {pc, bytes}};
}
// INSTDSP on the instruction: after its return, the line on row 1 and nothing more; LENGTH
// one less than its bytes.
EntryCase line(const char* name, uint16_t pc, const std::vector<uint8_t>& bytes,
               const std::string& shown) {
    // The cursor starts at column 5 of row 0, so finding the line on row 1 proves that INSTDSP
    // began with a return. The final column comes from shown.size(), so blanks at the end of the
    // expected text count: "RTS  " needs both of them.
    return {name,
            INSTDSP,
            {0, 0, 0},
            screen_at(5, 0, instruction_at(pc, bytes)),
            join({{text(1, 0, shown), {LENGTH, {static_cast<uint8_t>(bytes.size() - 1)}}},
                  cursor(static_cast<uint8_t>(shown.size()), 1)})};
}
// PCADJ returns the address of the next instruction with the low byte in A and the high byte in Y.
// PCL itself stays as it was, as the first PCADJ case checks.
Registers pc_after(uint16_t next) {
    return {lo(next), std::nullopt, hi(next)};
}

// Branch targets count from the instruction's end: $2102 + 2 - 6 = $20FE for the offset $FA, and
// $0300 + 3 + 5 = $0308 for the three-byte BBR. The PCADJ cases cover the carry into the high
// byte, $12FE + 3 = $1301, and the wrap at the top of memory, $FFFF + 2 = $0001. The undefined
// opcodes must show the bytes that they skip, or the next line would start at the wrong address.
const std::vector<EntryCase> disassembler_cases = {
    line("implied", 0x0300, {0x60}, "0300-  60        RTS  "),
    line("BRK is one byte", 0x0300, {0x00}, "0300-  00        BRK  "),
    line("immediate", 0x0300, {0xA9, 0x4B}, "0300-  A9 4B     LDA  #$4B"),
    line("zero page", 0x0300, {0xA5, 0x12}, "0300-  A5 12     LDA  $12"),
    line("zero page,X", 0x0300, {0xB5, 0x12}, "0300-  B5 12     LDA  $12,X"),
    line("zero page,Y", 0x0300, {0xB6, 0x12}, "0300-  B6 12     LDX  $12,Y"),
    line("absolute", 0x0300, {0xAD, 0x34, 0x12}, "0300-  AD 34 12  LDA  $1234"),
    line("absolute,X", 0x0300, {0xBD, 0x34, 0x12}, "0300-  BD 34 12  LDA  $1234,X"),
    line("absolute,Y", 0x0300, {0xB9, 0x34, 0x12}, "0300-  B9 34 12  LDA  $1234,Y"),
    line("(zero page,X)", 0x0300, {0xA1, 0x12}, "0300-  A1 12     LDA  ($12,X)"),
    line("(zero page),Y", 0x0300, {0xB1, 0x12}, "0300-  B1 12     LDA  ($12),Y"),
    line("(zero page)", 0x0300, {0xB2, 0x12}, "0300-  B2 12     LDA  ($12)"),
    line("(absolute)", 0x0300, {0x6C, 0x34, 0x12}, "0300-  6C 34 12  JMP  ($1234)"),
    line("(absolute,X)", 0x0300, {0x7C, 0x34, 0x12}, "0300-  7C 34 12  JMP  ($1234,X)"),
    line("a branch ahead", 0x0300, {0xD0, 0x05}, "0300-  D0 05     BNE  $0307"),
    line("a branch back into the page before", 0x2102, {0xF0, 0xFA}, "2102-  F0 FA     BEQ  $20FE"),
    line("a branch ahead into the next page", 0x20FD, {0x80, 0x10}, "20FD-  80 10     BRA  $210F"),
    line("BBR with its bit, byte and target", 0x0300, {0x3F, 0x12, 0x05},
         "0300-  3F 12 05  BBR3 $12,$0308"),
    line("BBS back", 0x0300, {0xFF, 0x12, 0xF0}, "0300-  FF 12 F0  BBS7 $12,$02F3"),
    line("RMB with its bit", 0x0300, {0x57, 0x34}, "0300-  57 34     RMB5 $34"),
    line("an undefined opcode", 0x0300, {0x02}, "0300-  02        ???  "),
    line("the undefined $63 skips a byte", 0x0300, {0x63, 0x12}, "0300-  63 12     ???  "),
    line("the undefined $DC skips two", 0x0300, {0xDC, 0x34, 0x12}, "0300-  DC 34 12  ???  "),
    line("the undefined $5C skips three", 0x0300, {0x5C, 0x01, 0x02, 0x03},
         "0300-  5C 01 02 03  ???  "),
    {"INSDS1: a return, the address and a dash, then INSDS2",
     INSDS1,
     {0, 0, 0},
     screen_at(5, 0, instruction_at(0x0300, {0xAD, 0x34, 0x12})),
     join({{text(1, 0, "0300-  "), {FORMAT, {5, 2}}}, cursor(7, 1)}),
     {0xAD, std::nullopt, 0}},
    {"INSDS3: the mnemonic and the operand as INSDS2 left them",
     INSDS3,
     {0xAD, 0, 0},
     screen_at(0, 0, join({instruction_at(0x0300, {0xAD, 0x34, 0x12}), {{FORMAT, {5, 2}}}})),
     printed("LDA  $1234")},
    {"PCADJ: past a three-byte instruction",
     PCADJ,
     {0, 0, 0},
     {{PCL, {0x34, 0x12}}, {LENGTH, {2}}},
     {{PCL, {0x34, 0x12}}},
     pc_after(0x1237)},
    {"PCADJ across a page boundary",
     PCADJ,
     {0, 0, 0},
     {{PCL, {0xFE, 0x12}}, {LENGTH, {2}}},
     {},
     pc_after(0x1301)},
    {"PCADJ from a page's last byte",
     PCADJ,
     {0, 0, 0},
     {{PCL, {0xFF, 0x12}}, {LENGTH, {0}}},
     {},
     pc_after(0x1300)},
    {"PCADJ round the top of memory",
     PCADJ,
     {0, 0, 0},
     {{PCL, {0xFF, 0xFF}}, {LENGTH, {1}}},
     {},
     pc_after(0x0001)},
};

// What one run leaves behind: the program's standard output and its memory dump.
struct Outcome {
    std::string registers; // the printed register line
    std::vector<uint8_t> memory;
};

// Needs no disk and no emulated machine, just the processor program and a folder for its files, so
// it derives straight from Google Test's own class.
class EntryPoints : public ::testing::Test {
  protected:
    // Builds the stub and the command line for one case, runs the program and hands back its
    // result without comparing it. Trouble with the program itself is reported here as a non-fatal
    // failure, so the caller still gets an Outcome to look at.
    Outcome run(const EntryCase& c) {
        // The stack pointer is set first because that uses X, which then gets the case's value.
        // The code before the last jump takes 3 + 2 + 2 + 2 + 3 = 12 bytes, so STUB + 12 is that
        // jump's own address, and jumping to itself is the loop that ends the run. A change to the
        // stub's length must be carried over to this 12 and to the one in check().
        const std::vector<uint8_t> stub{0xA2, 0xFF,          0x9A, // LDX #$FF / TXS
                                        0xA9, c.in.a,              // LDA
                                        0xA2, c.in.x,              // LDX
                                        0xA0, c.in.y,              // LDY
                                        0x20, lo(c.entry),   hi(c.entry),
                                        0x4C, lo(STUB + 12), hi(STUB + 12)}; // JMP *
        std::vector<std::string> arguments{"--load",
                                           std::string(KELVARON_FIRMWARE_DIR) + "/iip.img@0xD000"};
        std::vector<Bytes> loads = c.before;
        // Goes in after the case's blocks, so the stub wins over anything a case puts at
        // $1000-$100E.
        loads.push_back({STUB, stub});
        for (std::size_t i = 0; i < loads.size(); ++i) {
            // The number keeps the files of one run apart. The next case in the same folder reuses
            // the names, which is harmless because every file named in the arguments has just been
            // written.
            const std::string name = "load" + std::to_string(i) + ".bin";
            folder.write(name, loads[i].values);
            arguments.push_back("--load");
            arguments.push_back(name + "@" + std::to_string(loads[i].at));
        }
        // The instruction limit ends a routine that neither returns nor loops. --until-loop is
        // what makes the stub's last jump a normal end.
        for (const char* more : {"--pc", "0x1000", "--until-loop", "--max-instructions", "2000000",
                                 "--dump-memory", "memory.bin"})
            arguments.push_back(more);
        const ProgramRun run = run_program(built_program("kelvaron-6502"), arguments);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "") << "the call must come back to the stub";
        // The dump has to be read before the next run, which writes to the same name.
        return {run.out, folder.read("memory.bin")};
    }

    // Compares a table of cases with their runs. An EXPECT failure lets the remaining cases go on,
    // but the two ASSERT lines leave the whole function, since without a register line or a full
    // dump there is nothing to compare.
    void check(const std::vector<EntryCase>& cases) {
        for (const EntryCase& c : cases) {
            SCOPED_TRACE(c.name);
            const Outcome outcome = run(c);
            std::smatch got;
            // The group numbers are used below: 1 is PC, 2 to 4 are A, X and Y, 5 is the stack
            // pointer and 6 the status.
            const std::regex line("pc=([0-9A-F]{4}) a=(..) x=(..) y=(..) s=(..) p=(..)");
            ASSERT_TRUE(std::regex_search(outcome.registers, got, line)) << outcome.registers;
            const auto value = [&got](int i) { return std::stoi(got[i].str(), nullptr, 16); };
            // PC must be on the stub's final jump, $100C. A routine that ended in a loop of its
            // own would stop the run elsewhere.
            EXPECT_EQ(value(1), STUB + 12) << "back in the stub";
            // The stub set S to $FF, so any other value means that the routine left bytes on the
            // stack or pulled too many.
            EXPECT_EQ(value(5), 0xFF) << "the stack as it was";
            const Registers& r = c.registers;
            if (r.a) {
                EXPECT_EQ(value(2), *r.a) << "A";
            }
            if (r.x) {
                EXPECT_EQ(value(3), *r.x) << "X";
            }
            if (r.y) {
                EXPECT_EQ(value(4), *r.y) << "Y";
            }
            if (r.carry_checked) {
                // The carry is bit 0 of the status register.
                EXPECT_EQ((value(6) & 1) != 0, r.carry) << "carry";
            }
            // Must hold before the loop below, which indexes the dump by any 16-bit address.
            ASSERT_EQ(outcome.memory.size(), 65536u);
            // Looks at the listed bytes alone, so memory that must stay untouched has to be listed
            // with its old value.
            for (const Bytes& expected : c.after)
                for (std::size_t i = 0; i < expected.values.size(); ++i) {
                    char where[8];
                    std::snprintf(where, sizeof where, "$%04zX", expected.at + i);
                    EXPECT_EQ(outcome.memory[expected.at + i], expected.values[i]) << where;
                }
        }
    }

    // Google Test builds a new fixture for each test, so the cases of one table share this folder
    // while different tests do not.
    ScratchFolder folder;
};

TEST_F(EntryPoints, TextOutputAndTheScreenSetUp) {
    check(text_cases);
}
TEST_F(EntryPoints, KeysAndPaddles) {
    check(input_cases);
}
TEST_F(EntryPoints, MemoryMovesAndTheRegisterSaveArea) {
    check(memory_cases);
}
TEST_F(EntryPoints, LowResolutionGraphics) {
    check(lores_cases);
}
TEST_F(EntryPoints, HighResolutionGraphics) {
    check(hires_cases);
}
TEST_F(EntryPoints, BasicsOutputHelpersAndTheNumberPrinter) {
    check(output_cases);
}
TEST_F(EntryPoints, TheDisassemblersPieces) {
    check(disassembler_cases);
}

// The addressing mode of each opcode, a row for each high digit: the documented 6502
// opcodes as the ][+ monitor decodes them (BRK one byte), the 65C02's own with their lengths,
// and the undefined ones with the bytes this processor skips for them (sk1-sk3).
constexpr const char* OPCODE_MODES[16] = {
    "imp izx imp imp zp  zp  zp  zp  imp imm imp imp abs abs abs zpr",
    "rel izy izp imp zp  zpx zpx zp  imp aby imp imp abs abx abx zpr",
    "abs izx imp imp zp  zp  zp  zp  imp imm imp imp abs abs abs zpr",
    "rel izy izp imp zpx zpx zpx zp  imp aby imp imp abx abx abx zpr",
    "imp izx imp imp imp zp  zp  zp  imp imm imp imp abs abs abs zpr",
    "rel izy izp imp imp zpx zpx zp  imp aby imp imp sk3 abx abx zpr",
    "imp izx imp sk1 zp  zp  zp  zp  imp imm imp imp ind abs abs zpr",
    "rel izy izp imp zpx zpx zpx zp  imp aby imp imp iax abx abx zpr",
    "rel izx imp imp zp  zp  zp  zp  imp imm imp imp abs abs abs zpr",
    "rel izy izp imp zpx zpx zpy zp  imp aby imp imp abs abx abx zpr",
    "imm izx imm imp zp  zp  zp  zp  imp imm imp imp abs abs abs zpr",
    "rel izy izp imp zpx zpx zpy zp  imp aby imp imp abx abx aby zpr",
    "imm izx imp imp zp  zp  zp  zp  imp imm imp imp abs abs abs zpr",
    "rel izy izp imp imp zpx zpx zp  imp aby imp imp sk2 abx abx zpr",
    "imm izx imp imp zp  zp  zp  zp  imp imm imp imp abs abs abs zpr",
    "rel izy izp imp imp zpx zpx zp  imp aby imp imp imp abx abx zpr",
};

// Ties a mode name from OPCODE_MODES to the two values that INSDS2 must store for it.
struct Format {
    std::string_view mode;
    uint8_t format; // FORMAT's value for the mode (firmware/README.md)
    uint8_t length; // the instruction's bytes less one
};
// Each name used in OPCODE_MODES needs an entry here; the test stops at an opcode whose mode it
// cannot find. sk1 to sk3 have formats of their own because their lengths differ although none of
// them shows an operand.
constexpr Format FORMATS[] = {
    {"imp", 0, 0},  {"imm", 1, 1},  {"zp", 2, 1},   {"zpx", 3, 1},  {"zpy", 4, 1},  {"abs", 5, 2},
    {"abx", 6, 2},  {"aby", 7, 2},  {"izx", 8, 1},  {"izy", 9, 1},  {"izp", 10, 1}, {"rel", 11, 1},
    {"zpr", 12, 2}, {"ind", 13, 2}, {"iax", 14, 2}, {"sk1", 15, 1}, {"sk2", 16, 2}, {"sk3", 17, 3},
};

// Covers all 256 opcodes in one program run: a 6502 loop at HOOK calls INSDS2 and files the
// results, and the C++ loop then compares the four tables with OPCODE_MODES.
TEST_F(EntryPoints, InsDs2GivesEveryOpcodesFormatAndLength) {
    // Each table is one page, so X, the opcode, indexes it directly.
    constexpr uint16_t GOT_A = 0x2000, GOT_Y = 0x2100, GOT_FORMAT = 0x2200, GOT_LENGTH = 0x2300;
    // For X = 0-255: INSDS2 on opcode X, then A, Y, FORMAT and LENGTH into their tables.
    const std::vector<std::vector<uint8_t>> code{
        {0xA2, 0x00},                                         // LDX #0
        {0x8A, 0xDA, 0x20, lo(INSDS2), hi(INSDS2)},           // TXA / PHX / JSR INSDS2
        {0xFA, 0x9D, lo(GOT_A), hi(GOT_A)},                   // PLX / STA GOT_A,X
        {0x98, 0x9D, lo(GOT_Y), hi(GOT_Y)},                   // TYA / STA GOT_Y,X
        {0xA5, FORMAT, 0x9D, lo(GOT_FORMAT), hi(GOT_FORMAT)}, // LDA FORMAT / STA GOT_FORMAT,X
        {0xA5, LENGTH, 0x9D, lo(GOT_LENGTH), hi(GOT_LENGTH)}, // LDA LENGTH / STA GOT_LENGTH,X
        {0xE8, 0xD0, 0xE6},                                   // INX / BNE to the TXA
        {0x60}};                                              // RTS
    // The pieces must stay in this order and length: the closing branch goes back $E6, or 26
    // bytes, from offset 28 to the TXA at offset 2. X is saved around the call because it is both
    // loop counter and table index, and the loop ends when INX wraps from 255 to 0.
    std::vector<uint8_t> every_opcode;
    for (const auto& instructions : code)
        every_opcode.insert(every_opcode.end(), instructions.begin(), instructions.end());
    // Y is expected to be 0, which is also what untouched memory holds. Filling its table with $EE
    // first makes a missing store visible.
    const Outcome outcome = run({"INSDS2 on every opcode",
                                 HOOK,
                                 {},
                                 {{HOOK, every_opcode}, {GOT_Y, std::vector<uint8_t>(256, 0xEE)}}});
    for (int opcode = 0; opcode < 256; ++opcode) {
        // The high digit picks the row and the low digit the word: for $96, row 9 is read up to
        // its seventh word, zpy, so format 4 and length 1 are expected. Reading by words skips the
        // double blanks that line up the columns.
        std::istringstream row(OPCODE_MODES[opcode >> 4]);
        std::string mode;
        for (int column = 0; column <= (opcode & 0x0F); ++column)
            row >> mode;
        const auto* expected = std::find_if(std::begin(FORMATS), std::end(FORMATS),
                                            [&mode](const Format& f) { return f.mode == mode; });
        // Stops before the pointer is used, since an unknown name would leave it at the end of
        // FORMATS.
        ASSERT_NE(expected, std::end(FORMATS)) << mode;
        char name[16];
        std::snprintf(name, sizeof name, "opcode $%02X", opcode);
        SCOPED_TRACE(name);
        EXPECT_EQ(outcome.memory[GOT_LENGTH + opcode], expected->length) << mode;
        EXPECT_EQ(outcome.memory[GOT_FORMAT + opcode], expected->format) << mode;
        EXPECT_EQ(outcome.memory[GOT_A + opcode], opcode) << "A: the opcode, for INSDS3";
        EXPECT_EQ(outcome.memory[GOT_Y + opcode], 0) << "Y";
    }
}

// The processor vectors, entered from a routine at HOOK that ends in a loop at RECORD.
TEST_F(EntryPoints, BreakSavesTheRegistersAndGoesThroughItsVector) {
    const EntryCase c{"BRK",
                      HOOK,
                      {0x11, 0x22, 0x33},
                      {{HOOK, {0x00}},
                       {0x03F0, {lo(RECORD), hi(RECORD)}},
                       {RECORD, {0x4C, lo(RECORD), hi(RECORD)}}}};
    const Outcome outcome = run(c);
    // The address is RECORD in hexadecimal, as the register line prints it, and has to follow any
    // change to that constant.
    EXPECT_NE(outcome.registers.find("pc=1200"), std::string::npos) << outcome.registers;
    // The end of the range is not included: three bytes, $45 to $47.
    const std::vector<uint8_t> saved(outcome.memory.begin() + 0x45, outcome.memory.begin() + 0x48);
    EXPECT_EQ(saved, (std::vector<uint8_t>{0x11, 0x22, 0x33})) << "A, X, Y at $45-$47";
    // The processor pushes the address two bytes past the BRK, $1102, so the ROM has to take 2 off
    // to arrive at $1100.
    EXPECT_EQ(outcome.memory[0x3A], 0x00) << "PCL: the BRK's own address";
    EXPECT_EQ(outcome.memory[0x3B], 0x11) << "PCH";
    // Bit 4 is what tells a BRK from an interrupt, as both enter through $FFFE.
    EXPECT_EQ(outcome.memory[0x48] & 0x10, 0x10) << "the status with the B flag";
}

TEST_F(EntryPoints, AnInterruptGoesThroughPageThreeWithAKept) {
    // As an IRQ arrives: a return address and a status without the B flag on the stack.
    const std::vector<uint8_t> irq{0xA9, 0x12, 0x48, 0xA9, 0x34, 0x48, 0xA9, 0x20, 0x48, // push
                                   0xA9, 0x5A, 0x6C, 0xFE, 0xFF}; // LDA #$5A / JMP ($FFFE)
    // The pushes are $12, $34 and then the status $20, in the order the processor uses: high byte,
    // low byte, status. Bit 4 of $20 is clear, so the ROM must take the path through $03FE and not
    // the one for BRK.
    const Outcome from_irq = run({"IRQ",
                                  HOOK,
                                  {0, 0, 0},
                                  {{HOOK, irq},
                                   {0x03FE, {lo(RECORD), hi(RECORD)}},
                                   {RECORD, {0x4C, lo(RECORD), hi(RECORD)}}}});
    // One search covers both: the jump through $03FE arrived, and A still holds the $5A loaded
    // just before it.
    EXPECT_NE(from_irq.registers.find("pc=1200 a=5A"), std::string::npos) << from_irq.registers;
    // Unlike $03FE, which holds an address, $03FB holds a whole JMP instruction, so the block
    // loaded there starts with the opcode $4C.
    const Outcome from_nmi = run({"NMI",
                                  HOOK,
                                  {0, 0, 0},
                                  {{HOOK, {0x6C, 0xFA, 0xFF}}, // JMP ($FFFA)
                                   {0x03FB, {0x4C, lo(RECORD), hi(RECORD)}},
                                   {RECORD, {0x4C, lo(RECORD), hi(RECORD)}}}});
    EXPECT_NE(from_nmi.registers.find("pc=1200"), std::string::npos) << from_nmi.registers;
}

} // namespace
} // namespace kelvaron::test
