// The paddle timers, the buttons and the calibration of a host controller.
#include "pc/joystick.h"
#include "host_fixture.h"

namespace kelvaron::host_test {
namespace {

using Paddles = HostTest;

// The countdowns are set by hand, with no trigger, so just the reads run them down. Each read of a
// paddle switch takes one off its count, and $C06C and $C06D share the counts of $C064 and $C065:
// paddle 1's count of 2 is used up by one read at each address.
TEST_F(Paddles, ACountdownOfFiveReadsHighFiveTimes) {
    m().pc.joystick.paddle_countdown = {5, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(read_byte(m(), 0xC064), 0x80) << i;
    EXPECT_EQ(read_byte(m(), 0xC06C), 0x00) << "the sixth read, at the mirror";
    EXPECT_EQ(read_byte(m(), 0xC065), 0x80) << "paddle 1 is untouched";
    EXPECT_EQ(read_byte(m(), 0xC06D), 0x80);
    EXPECT_EQ(read_byte(m(), 0xC065), 0x00);
}

// Both a write to $C070 and a read at its mirror $C07F are tried. A trigger that reloaded the
// timers would overwrite the 3 planted in paddle 1.
TEST_F(Paddles, WithoutAJoystickTheTriggerChangesNothing) {
    m().pc.joystick.paddle_countdown = {0, 3};
    m().pc.joystick.joy_flags |= JF_BUTTON1;
    write_byte(m(), 0xC070, 0);
    read_byte(m(), 0xC07F);
    EXPECT_EQ(read_byte(m(), 0xC064), 0x00);
    EXPECT_EQ(m().pc.joystick.paddle_countdown[1], 3);
    EXPECT_EQ(read_byte(m(), 0xC062), 0x80) << "buttons keep their state";
    EXPECT_EQ(read_byte(m(), 0xC061), 0x00);
}

// Both bounds are passed by reference and carry what was learnt into the next call. After 1000 the
// divisor stays 4, so 500 gives 125; a range up to 200 has divisor 200 / 255 + 1 = 1.
TEST(Calibration, LearnsTheRangeAndScalesItToAByte) {
    int16_t low = 0;
    int16_t high = 0;
    EXPECT_EQ(calibrated_paddle(low, high, 100), 100) << "divisor 1";
    EXPECT_EQ(calibrated_paddle(low, high, 1000), 250) << "divisor 1000 / 255 + 1 = 4";
    EXPECT_EQ(calibrated_paddle(low, high, 500), 125);
    EXPECT_EQ(high, 1000);

    int16_t small_low = 0;
    int16_t small_high = 0;
    EXPECT_EQ(calibrated_paddle(small_low, small_high, 200), 200);
    EXPECT_EQ(calibrated_paddle(small_low, small_high, 37), 37) << "a small range is raw";
}

TEST(Calibration, AFullControllerSweepSpansThePaddleRange) {
    int16_t low = 0;
    int16_t high = 0;
    // The far end must be learnt first, or the middle reading would be scaled by a range that
    // stops short of it.
    calibrated_paddle(low, high, controller_axis_reading(32767));
    const std::pair<int, int> cases[] = {{-32768, 0}, {0, 127}, {32767, 254}};
    for (const auto& [axis, value] : cases)
        EXPECT_EQ(calibrated_paddle(low, high, controller_axis_reading(axis)), value) << axis;
}

// A host with a controller whose state the test sets.
class ControllerHost : public HeadlessPlatform {
  public:
    bool game_port_probe() override { return present; }
    GamePortReading game_port_read() override { return reading; }

    bool present = true;
    GamePortReading reading;
};

class Controller : public ::testing::Test {
  protected:
    Controller() : machine(host) {
        reserve_memory_image(machine);
        machine.settings.joystick_enabled = 1;
    }
    int paddle(int p) {
        read_byte(machine, 0xC070);
        int count = 0;
        while (read_byte(machine, static_cast<uint16_t>(0xC064 + p)) & 0x80)
            ++count;
        return count;
    }

    // The machine is built on a reference to the host, so the host must be declared first: members
    // are constructed in this order and destroyed in reverse.
    ControllerHost host;
    Machine machine;
};

TEST_F(Controller, NoControllerClearsTheJoystickOption) {
    host.present = false;
    joystick_probe(machine);
    EXPECT_EQ(machine.settings.joystick_enabled, 0);
}

TEST_F(Controller, AxesGoThroughTheCalibrationAndButtonsMap) {
    host.reading = {1, 1, false, false};
    joystick_probe(machine);
    ASSERT_EQ(machine.settings.joystick_enabled, 1);
    // X gives 1000 / 4 = 250. With a range shared between the axes, Y would come out as 100 / 4 =
    // 25.
    host.reading = {1000, 100, true, false};
    EXPECT_EQ(paddle(0), 250);
    EXPECT_EQ(paddle(1), 100) << "the Y range is learnt on its own";
    EXPECT_EQ(read_byte(machine, 0xC061), 0x80);
    EXPECT_EQ(read_byte(machine, 0xC062), 0x00);

    host.reading.button0 = false;
    host.reading.button1 = true;
    joystick_tick(machine);
    EXPECT_EQ(read_byte(machine, 0xC061), 0x00) << "the tick samples the buttons";
    EXPECT_EQ(read_byte(machine, 0xC06A), 0x80);
}

} // namespace
} // namespace kelvaron::host_test
