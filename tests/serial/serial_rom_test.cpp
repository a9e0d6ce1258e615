// Our serial card ROM on the card: the hooks that PR#2 and IN#2 set, the generic interface
// for communication programs, and the switches it reads at its start.
#include "cpu/cpu.h"
#include "panels/serial_panel.h"
#include "serial/serial_fixture.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

constexpr uint16_t ORIGIN = 0x0300;
constexpr uint16_t COUT_HOOK = 0x0290; // JMP ($0036)
constexpr uint16_t KEY_HOOK = 0x0293;  // JMP ($0038)
constexpr uint16_t CALL = 0x0296;      // JMP ($0006)
constexpr uint16_t MODE = 0x047A;      // the ROM's mode byte for slot 2

// A test program: bytes from ORIGIN on, ending in a jump to itself.
class Program {
  public:
    Program& operator()(std::initializer_list<uint8_t> bytes) {
        bytes_.insert(bytes_.end(), bytes);
        return *this;
    }
    Program& stop() {
        EXPECT_LE(bytes_.size() + 3, 0x100u) << "the program must fit its page";
        end_ = static_cast<uint16_t>(ORIGIN + bytes_.size());
        return (*this)({0x4C, static_cast<uint8_t>(end_ & 0xFF), static_cast<uint8_t>(end_ >> 8)});
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    uint16_t end() const { return end_; }

  private:
    std::vector<uint8_t> bytes_;
    uint16_t end_ = 0;
};

class SerialRom : public ::testing::Test {
  protected:
    SerialRom() : s(true, test::built_serial_rom()) {}

    void SetUp() override {
        ASSERT_EQ(test::built_serial_rom().size(), SSC_ROM_SIZE);
        s.start();
        uint8_t* image = s.m().bus.memory_image;
        const uint8_t hooks[] = {0x6C, 0x36, 0x00, 0x6C, 0x38, 0x00, 0x6C, 0x06, 0x00};
        std::copy(std::begin(hooks), std::end(hooks), image + COUT_HOOK);
        s.pass(10000);
    }

    // Runs the program; false when it has not reached its end.
    bool run(const Program& program, uint64_t cycles = 200000) {
        uint8_t* image = s.m().bus.memory_image;
        std::copy(program.bytes().begin(), program.bytes().end(), image + ORIGIN);
        s.m().cpu.pc = ORIGIN;
        s.m().cpu.s = 0xFF;
        run_slice(s.m(), s.m().cpu.emulated_cycles + cycles);
        return s.m().cpu.pc == program.end();
    }

    uint8_t peek(uint16_t address) { return s.m().bus.memory_image[address]; }
    uint8_t entry(int index) { return peek(static_cast<uint16_t>(0xC20D + index)); }

    // Calls the interface entry with A, X = $C2, Y = $20; keeps A, X, Y and the carry (as 0
    // or 1) from $10 + 4 * n on, for the nth call.
    void call(Program& p, int index, uint8_t a, int n) {
        const auto at = static_cast<uint8_t>(0x10 + 4 * n);
        p({0xA9, entry(index), 0x85, 0x06, 0xA9, 0xC2, 0x85, 0x07}); // vector $06/$07
        p({0xA9, a, 0xA2, 0xC2, 0xA0, 0x20, 0x20, CALL & 0xFF, CALL >> 8});
        p({0x85, at, 0x86, static_cast<uint8_t>(at + 1), 0x84, static_cast<uint8_t>(at + 2)});
        p({0xA9, 0x00, 0x2A, 0x85, static_cast<uint8_t>(at + 3)}); // LDA #0, ROL, STA
    }

    test::SerialMachine s;
};

TEST_F(SerialRom, CarriesTheIdentificationBytes) {
    EXPECT_EQ(peek(0xC205), 0x38);
    EXPECT_EQ(peek(0xC207), 0x18);
    EXPECT_EQ(peek(0xC20B), 0x01);
    EXPECT_EQ(peek(0xC20C), 0x31);
    EXPECT_NE(peek(0xC201), 0x20) << "not taken for a disk controller";
}

TEST_F(SerialRom, OutputThroughTheCharacterHook) {
    Program p;
    p({0xA9, 0x00, 0x85, 0x36, 0xA9, 0xC2, 0x85, 0x37}); // CSW = $C200, as PR#2 leaves it
    p({0xA2, 0x55, 0xA0, 0x66});                         // LDX #$55, LDY #$66
    for (const uint8_t c : {0xC8, 0x8D, 0x49})           // "H", return, "I" without bit 7
        p({0xA9, c, 0x20, COUT_HOOK & 0xFF, COUT_HOOK >> 8});
    p({0x85, 0x10, 0x86, 0x11, 0x84, 0x12}).stop();
    ASSERT_TRUE(run(p));
    EXPECT_EQ(std::string(s.device->sent.begin(), s.device->sent.end()), "H\r\nI")
        << "a line feed follows the return as delivered";
    EXPECT_EQ(peek(0x36), 0x07) << "the hook moved on to $C207";
    EXPECT_EQ(peek(0x37), 0xC2);
    EXPECT_EQ(peek(0x10), 0x49);
    EXPECT_EQ(peek(0x11), 0x55);
    EXPECT_EQ(peek(0x12), 0x66);
    EXPECT_EQ(peek(0x07F8), 0xC2) << "MSLOT";
    EXPECT_EQ(s.read(0xC0AB), 0x1E) << "9600 baud, 8 data bits, one stop bit";
    EXPECT_EQ(s.read(0xC0AA), 0x0B) << "DTR and RTS on, no parity";
}

TEST_F(SerialRom, InputThroughTheKeyHookFromTheLineAndTheKeyboard) {
    s.device->queue({'z'});
    s.m().bus.memory_image[0xC000] = 0xC1; // "A" waits on the Apple's keyboard
    Program p;
    p({0xA9, 0x00, 0x85, 0x38, 0xA9, 0xC2, 0x85, 0x39}); // KSW = $C200, as IN#2 leaves it
    p({0xA9, 0x00, 0x85, 0x28, 0xA9, 0x04, 0x85, 0x29}); // BASL = $0400
    p({0xA9, 0x60, 0x8D, 0x03, 0x04});                   // the cursor shown at $0403
    p({0xA0, 0x03, 0xA2, 0x77});                         // Y = CH = 3, X = $77
    for (const uint8_t at : {0x10, 0x11}) {
        p({0xA9, 0xC4, 0x20, KEY_HOOK & 0xFF, KEY_HOOK >> 8}); // the cell held "D"
        p({0x85, at});
    }
    p({0x86, 0x12, 0x84, 0x13}).stop();
    ASSERT_TRUE(run(p));
    EXPECT_EQ(peek(0x10), 0xFA) << "the line's byte first, with bit 7";
    EXPECT_EQ(peek(0x11), 0xC1) << "then the keyboard's";
    EXPECT_EQ(peek(0xC000) & 0x80, 0) << "the keyboard strobe was cleared";
    EXPECT_EQ(peek(0x0403), 0xC4) << "the cursor cell put back";
    EXPECT_EQ(peek(0x38), 0x05) << "the hook moved on to $C205";
    EXPECT_EQ(peek(0x12), 0x77);
    EXPECT_EQ(peek(0x13), 0x03);
}

TEST_F(SerialRom, TheGenericInterface) {
    s.device->queue({0x03});
    Program p;
    call(p, 0, 0x00, 0); // init
    call(p, 2, 0xFF, 1); // write $FF
    call(p, 3, 0x00, 2); // status: can a byte be sent?
    call(p, 3, 0x01, 3); // status: has one arrived?
    call(p, 1, 0x00, 4); // read
    call(p, 3, 0x01, 5); // status: another?
    call(p, 3, 0x07, 6); // a request it does not know
    p.stop();
    ASSERT_TRUE(run(p));
    EXPECT_EQ(s.device->sent, std::vector<uint8_t>{0xFF}) << "sent as it is";
    EXPECT_EQ(peek(0x11), 0x00) << "init: no error";
    EXPECT_EQ(peek(0x14), 0xFF) << "write keeps A";
    EXPECT_EQ(peek(0x15), 0x00);
    EXPECT_EQ(peek(0x16), 0x20) << "Y kept";
    EXPECT_EQ(peek(0x1B), 1) << "a byte can be sent";
    EXPECT_EQ(peek(0x1F), 1) << "a byte has arrived";
    EXPECT_EQ(peek(0x20), 0x03) << "read: the byte as received";
    EXPECT_EQ(peek(0x21), 0x00);
    EXPECT_EQ(peek(0x27), 0) << "nothing more";
    EXPECT_EQ(peek(0x24), 0x01) << "status keeps A";
    EXPECT_EQ(peek(0x29), 0x03) << "unknown request";
    EXPECT_EQ(peek(0x2B), 0);
}

struct SwitchCase {
    const char* keys; // flipped in the switch panel
    uint8_t control;
    uint8_t command;
    uint8_t mode;
};

TEST_F(SerialRom, InitTakesSpeedAndFormatFromTheSwitches) {
    const SwitchCase cases[] = {
        {"", 0x1E, 0x0B, 0x80},     // 9600 baud, 8N1, line feed after return
        {"Q", 0x1F, 0x0B, 0x80},    // 19200
        {"R", 0x16, 0x0B, 0x80},    // 300
        {"QWER", 0x11, 0x0B, 0x80}, // 50
        {"T", 0x3E, 0x0B, 0x80},    // 7 data bits
        {"TY", 0x7E, 0x0B, 0x80},   // 5 data bits
        {"U", 0x9E, 0x0B, 0x80},    // two stop bits
        {"X", 0x1E, 0x6B, 0x80},    // even parity
        {"XC", 0x1E, 0x2B, 0x80},   // odd
        {"XV", 0x1E, 0xEB, 0x80},   // space
        {"XCV", 0x1E, 0xAB, 0x80},  // mark
        {"Z", 0x1E, 0x0B, 0x00},    // no line feed after return
        {"B", 0x1E, 0x0B, 0xC0},    // wait for CTS
    };
    for (const SwitchCase& c : cases) {
        s.card().ssc_switches_1 = SSC_SWITCHES_1_INITIAL;
        s.card().ssc_switches_2 = SSC_SWITCHES_2_INITIAL;
        for (const char* k = c.keys; *k; ++k)
            serial_panel_key(s.card(), static_cast<uint8_t>(*k));
        Program p;
        call(p, 0, 0x00, 0);
        p.stop();
        ASSERT_TRUE(run(p)) << c.keys;
        EXPECT_EQ(s.read(0xC0AB), c.control) << c.keys;
        EXPECT_EQ(s.read(0xC0AA), c.command) << c.keys;
        EXPECT_EQ(peek(MODE), c.mode) << c.keys;
    }
}

TEST_F(SerialRom, ReinitialisingAfterFlippingSpeedSwitchesChangesTheHostLine) {
    Program p;
    call(p, 0, 0x00, 0);
    p.stop();
    ASSERT_TRUE(run(p));
    s.pass(100000);
    s.read(0xC0A9); // the program's next look at the card
    EXPECT_EQ(s.device->configured.back().divisor, 12);
    serial_panel_key(s.card(), 'W');
    serial_panel_key(s.card(), 'E');
    ASSERT_TRUE(run(p));
    s.pass(100000);
    s.read(0xC0A9);
    EXPECT_EQ(s.device->configured.back().divisor, 96) << "1200 baud";
}

TEST_F(SerialRom, WithTheCtsSwitchOutputWaitsForCts) {
    serial_panel_key(s.card(), 'B');
    s.device->inputs.cts = false;
    Program p;
    call(p, 0, 0x00, 0);
    call(p, 2, 0x41, 1);
    p.stop();
    EXPECT_FALSE(run(p));
    EXPECT_TRUE(s.device->sent.empty());
    s.device->inputs.cts = true;
    run_slice(s.m(), s.m().cpu.emulated_cycles + 100000);
    EXPECT_EQ(s.m().cpu.pc, p.end());
    EXPECT_EQ(s.device->sent, std::vector<uint8_t>{0x41});
}

} // namespace
} // namespace kelvaron
