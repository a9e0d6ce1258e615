// The controller switches: stepping on the phase ring, the data latch in fast and slow speed,
// empty drives, write-protect sense and writing with its write-back points.
#include "disk_fixture.h"

#include "cards/disk/controller.h"
#include "cards/disk/drives.h"

#include <gtest/gtest.h>

namespace kelvaron::disk_test {
namespace {

// 35 tracks of 16 sectors of 256 bytes: 35 * 4096 = 143360.
constexpr std::size_t IMAGE_SIZE = 143360;

// One walk of the head. Positions count half-tracks, so two steps make a track, and the test
// derives the phase last on from start: 158 means phase 2.
struct Steps {
    const char* name;
    int start; // head position, reached with last phase start % 4 on
    std::vector<int> phases;
    int end;
};

class Stepping : public testing::TestWithParam<Steps> {};

// The step depends on the distance from the last phase around the ring of four: 1 ahead moves up a
// half-track, 3 ahead (1 behind) moves down, 2 ahead moves up, and 0 stays. From position 4 with
// phase 0 last on, phase 3 gives position 3.
TEST_P(Stepping, PhasesMoveTheHeadOnTheRing) {
    DiskMachine disk;
    disk.start();
    DiskDrive& d = disk.drive(0);
    // Position and last phase must be set as a pair; a phase that did not fit the position would
    // turn the first step the wrong way.
    d.head_position = static_cast<uint8_t>(GetParam().start);
    d.last_phase = static_cast<uint8_t>(GetParam().start % 4);
    for (int phase : GetParam().phases) {
        disk.phase_on(phase);
        disk.read(static_cast<uint16_t>(PHASE_OFF + 2 * phase));
    }
    EXPECT_EQ(d.head_position, GetParam().end);
    // Reading the switch for phase 0 off answers with the head position and moves nothing.
    EXPECT_EQ(disk.read(PHASE_OFF), GetParam().end);
    // A click comes with each phase switched on, even when the head stays or is held at an end of
    // its range.
    EXPECT_EQ(disk.host.clicks, static_cast<int>(GetParam().phases.size()));
}

// Phases 3, 2, 1, 0, 3 and so on: from phase 0 each lies one behind the last, so each asks for one
// half-track down.
std::vector<int> downwards(int steps) {
    std::vector<int> phases;
    for (int i = 0; i < steps; ++i)
        phases.push_back(3 - i % 4);
    return phases;
}

// The clamped walks go on past the end they reach: from 158 (phase 2), phase 3 gives 159, and
// phases 0 and 1 ask for more without effect.
INSTANTIATE_TEST_SUITE_P(Cases, Stepping,
                         testing::Values(Steps{"up_two_tracks", 0, {0, 1, 2, 3, 0}, 4},
                                         Steps{"back_down", 4, {3, 2, 1, 0}, 0},
                                         Steps{"clamped_at_zero", 0, downwards(80), 0},
                                         Steps{"opposite_phase_moves_up", 0, {2}, 1},
                                         Steps{"same_phase_stays", 5, {1, 1}, 5},
                                         Steps{"clamped_at_159", 158, {3, 0, 1}, 159}),
                         [](const auto& info) { return info.param.name; });

// In fast speed each read delivers the next nibble without any wait. After 6128 reads (64 + 16 *
// 379 nibbles) the position wraps, so the next read gives nibble 0 again.
TEST(DataLatch, FastSpeedReadsTheTrackOnceAround) {
    DiskMachine disk;
    const Bytes image = random_bytes(IMAGE_SIZE, 81);
    write_bytes("AADisk6.dsk", image);
    disk.start();
    disk.phase_on(1);
    disk.phase_on(2);
    disk.phase_on(3);
    disk.phase_on(0); // track 2
    // Half-track 4 is track 2, kept at bytes 8192 to 12287 of the image.
    const Bytes track(image.begin() + 2 * 4096, image.begin() + 3 * 4096);
    const Bytes nibbles = encoded(track, 2);
    for (std::size_t i = 0; i < 6128; ++i)
        ASSERT_EQ(disk.read(SHIFT), nibbles[i]) << i;
    EXPECT_EQ(disk.read(SHIFT), nibbles[0]);
}

// In slow speed a nibble arrives only once disk_nibble_due is set, and until then the read answers
// 0x0C. The test sets the due flag and the count of elapsed periods by hand, so no processor
// cycles need to run.
TEST(DataLatch, SlowSpeedWaitsForNibbleTimes) {
    DiskMachine disk;
    const Bytes image = random_bytes(IMAGE_SIZE, 82);
    write_bytes("AADisk6.dsk", image);
    disk.start();
    const Bytes nibbles = encoded(Bytes(image.begin(), image.begin() + 4096), 0);
    DiskTiming& timing = main_disk(disk.m).timing;
    timing.disk_speed_slow = 1;
    EXPECT_EQ(disk.read(SHIFT), 0x0C);
    timing.disk_nibble_due = 1;
    timing.disk_nibble_periods = 1;
    EXPECT_EQ(disk.read(SHIFT), nibbles[0]);
    // The read before used up the due flag, so the same nibble is not delivered twice.
    EXPECT_EQ(disk.read(SHIFT), 0x0C);
    timing.disk_nibble_due = 1;
    timing.disk_nibble_periods = 1;
    EXPECT_EQ(disk.read(SHIFT), nibbles[1]);
    // Five nibble times: four nibbles pass unread.
    timing.disk_nibble_due = 1;
    timing.disk_nibble_periods = 5;
    // Nibble 1 left the position at 2; nibbles 2 to 5 pass unread and the read gets nibble 6.
    EXPECT_EQ(disk.read(SHIFT), nibbles[6]);
    EXPECT_EQ(timing.disk_nibble_periods, 0);
    // A whole turn or more: the head sees the next nibble.
    timing.disk_nibble_due = 1;
    timing.disk_nibble_periods = 6128;
    EXPECT_EQ(disk.read(SHIFT), nibbles[7]);
}

// Drive 2 has no image file here. Its answer of 0xF3 still obeys the slow-speed timing in read
// mode, but in write mode it comes without a new due flag.
TEST(DataLatch, EmptyDriveAnswersF3) {
    DiskMachine disk;
    disk.start();
    disk.read(SELECT_2);
    EXPECT_EQ(disk.read(SHIFT), 0xF3);
    EXPECT_EQ(disk.read(SHIFT), 0xF3);
    main_disk(disk.m).timing.disk_speed_slow = 1;
    EXPECT_EQ(disk.read(SHIFT), 0x0C);
    main_disk(disk.m).timing.disk_nibble_due = 1;
    EXPECT_EQ(disk.read(SHIFT), 0xF3);
    disk.read(WRITE_MODE);
    EXPECT_EQ(disk.read(SHIFT), 0xF3);
}

// Select and motor switches answer with the number of the selected drive, counted from 0. Motor
// and mode bits change in both drives, whichever one is selected.
TEST(Switches, AnswersAndBothDriveActions) {
    DiskMachine disk;
    write_bytes("AADisk6.dsk", Bytes(IMAGE_SIZE, 0));
    write_bytes("BBDisk6.dsk", Bytes(IMAGE_SIZE, 0));
    disk.start();
    EXPECT_EQ(disk.read(SELECT_2), 1);
    EXPECT_EQ(disk.read(MOTOR_ON), 1);
    EXPECT_EQ(disk.read(WRITE_MODE), 1);
    for (int drive : {0, 1})
        EXPECT_EQ(disk.drive(drive).status & (DS_MOTOR_ON | DS_WRITE_MODE),
                  DS_MOTOR_ON | DS_WRITE_MODE);
    EXPECT_EQ(disk.read(READ_MODE), 0x00);
    EXPECT_EQ(disk.read(SELECT_1), 0);
    EXPECT_EQ(disk.read(MOTOR_OFF), 0);
    for (int drive : {0, 1})
        EXPECT_EQ(disk.drive(drive).status & (DS_MOTOR_ON | DS_WRITE_MODE), 0);
    // A write to this switch puts the byte in the selected drive's latch. A read of the same
    // address answers 0 and leaves 0x0C in the latch.
    write_byte(disk.m, LOAD_LATCH, 0xD5);
    EXPECT_EQ(disk.drive(0).write_latch, 0xD5);
    EXPECT_EQ(disk.read(LOAD_LATCH), 0);
    EXPECT_EQ(disk.drive(0).write_latch, 0x0C);
}

TEST(Peek, ShowsWhatTheNextReadReturnsAndChangesNothing) {
    DiskMachine disk;
    write_bytes("AADisk6.dsk", random_bytes(IMAGE_SIZE, 85));
    disk.start();
    disk.read(SHIFT);
    DiskTiming& timing = main_disk(disk.m).timing;
    // Two peeks in a row must agree and leave drive 1's position alone before the real read is
    // compared with them. The real read does change state, so the order of the calls below
    // matters.
    auto peek_then_read = [&](uint16_t address) {
        const uint8_t peeked = disk_peek(disk.m, 6, address);
        const uint16_t position = disk.drive(0).nibble_position;
        EXPECT_EQ(disk_peek(disk.m, 6, address), peeked);
        EXPECT_EQ(disk.drive(0).nibble_position, position);
        EXPECT_EQ(disk.read(address), peeked) << std::hex << address;
    };
    // The odd addresses up to 0xC0E7, which switch a phase on, are left out. The loop ends with
    // drive 2 selected and write mode on, which is why drive 1 and read mode are chosen again
    // after it.
    for (uint16_t address = 0xC0E0; address <= 0xC0EF; ++address)
        if (!(address & 1) || address > 0xC0E7) peek_then_read(address);
    disk.read(SELECT_1);
    peek_then_read(READ_MODE);
    peek_then_read(SHIFT);
    timing.disk_speed_slow = 1;
    peek_then_read(SHIFT);
    timing.disk_nibble_due = 1;
    timing.disk_nibble_periods = 9;
    peek_then_read(SHIFT);
    disk.read(SELECT_2);
    timing.disk_nibble_due = 1;
    peek_then_read(SHIFT);
}

// A nibble with its high bit clear leaves the byte in the buffer as it was, here 0xFF, but still
// takes its place on the track: 0x7F is skipped at 0 and 0xD5 lands at 1.
TEST(Writing, LatchBelow80IsNotStoredButThePositionMoves) {
    DiskMachine disk;
    write_bytes("AADisk6.dsk", Bytes(IMAGE_SIZE, 0));
    disk.start();
    const uint8_t nibbles[] = {0x7F, 0xD5};
    disk.write_nibbles(nibbles, 2);
    const DiskDrive& d = disk.drive(0);
    EXPECT_EQ(d.nibble_buffer[0], 0xFF);
    EXPECT_EQ(d.nibble_buffer[1], 0xD5);
    EXPECT_EQ(d.nibble_position, 2);
    EXPECT_EQ(d.status & DS_TRACK_MODIFIED, DS_TRACK_MODIFIED);
}

TEST(Writing, TrackIsWrittenBackBeforeTheHeadMoves) {
    DiskMachine disk;
    const Bytes image = random_bytes(IMAGE_SIZE, 91);
    write_bytes("AADisk6.dsk", image);
    disk.start();
    disk.phase_on(1); // half-track 1: still track 0
    disk.read(SHIFT);
    const Bytes fresh = random_bytes(4096, 92);
    // The read that loaded the track moved the position on; the new track has to start at 0 to be
    // laid down as encoded.
    disk.drive(0).nibble_position = 0;
    const Bytes nibbles = encoded(fresh, 0);
    disk.write_nibbles(nibbles.data(), nibbles.size());
    disk.phase_on(2); // on to track 1: track 0 is written first
    EXPECT_EQ(disk.drive(0).head_position, 2);
    Bytes expected = image;
    std::copy(fresh.begin(), fresh.end(), expected.begin());
    EXPECT_EQ(read_bytes("AADisk6.dsk"), expected);
    EXPECT_EQ(disk.drive(0).status & (DS_TRACK_MODIFIED | DS_TRACK_LOADED), 0);
}

// The step itself clears the loaded flag. No SHIFT read follows the last step, so nothing has
// loaded the track again when the flag is checked.
TEST(Writing, SameTrackIsKeptWhenStaying) {
    DiskMachine disk;
    write_bytes("AADisk6.dsk", random_bytes(IMAGE_SIZE, 93));
    disk.start();
    disk.phase_on(1);
    disk.read(SHIFT);
    disk.phase_on(0); // back down from half-track 1 onto 0: same track, buffer kept
    EXPECT_EQ(disk.drive(0).status & DS_TRACK_LOADED, DS_TRACK_LOADED);
    disk.phase_on(1); // up onto the odd half-track: read again from the file
    EXPECT_EQ(disk.drive(0).status & DS_TRACK_LOADED, 0);
}

// The first write to an unread track must load that track from the file, or the write-back would
// put track 0's sectors, still in the buffer, into track 1.
TEST(Writing, OneSectorIntoAnUnreadTrackKeepsTheTracksOtherSectors) {
    DiskMachine disk;
    const Bytes image = random_bytes(IMAGE_SIZE, 95);
    write_bytes("AADisk6.dsk", image);
    disk.start();
    disk.read(SHIFT); // track 0 loaded
    disk.phase_on(1);
    disk.phase_on(2); // track 1, never read
    const Bytes fresh = random_bytes(4096, 96);
    const Bytes nibbles = encoded(fresh, 1);
    const int field = data_field_start(5);
    disk.drive(0).nibble_position = static_cast<uint16_t>(field);
    // 349 nibbles are one whole data field: 3 of prologue, 343 of data with its checksum, and 3 of
    // epilogue.
    disk.write_nibbles(nibbles.data() + field, 349);
    disk.read(MOTOR_OFF);
    Bytes expected = image;
    const std::size_t sector = sector_order[5] * 256;
    std::copy_n(fresh.begin() + static_cast<long>(sector), 256,
                expected.begin() + static_cast<long>(4096 + sector));
    EXPECT_EQ(read_bytes("AADisk6.dsk"), expected);
}

TEST(Writing, SectorTheDecoderCannotFindKeepsTheFilesBytes) {
    DiskMachine disk;
    const Bytes image = random_bytes(IMAGE_SIZE, 99);
    write_bytes("AADisk6.dsk", image);
    write_bytes("BBDisk6.dsk", random_bytes(IMAGE_SIZE, 100));
    disk.start();
    disk.read(SHIFT); // drive 1, track 0
    disk.read(SELECT_2);
    disk.read(SHIFT); // the shared buffer now holds drive 2's track 0
    disk.read(SELECT_1);
    // Blank physical sector 4's address field: its sector can no longer be found.
    disk.drive(0).nibble_position = 64 + 4 * 379;
    // Fourteen nibbles cover the whole address field, the same 14 that data_field_start() adds
    // before the gap of 8.
    const Bytes blank(14, 0xFF);
    disk.write_nibbles(blank.data(), blank.size());
    // Switching the motor off writes the track back. Sector 4 must then come from drive 1's file,
    // not from drive 2's track that shared the buffer.
    disk.read(MOTOR_OFF);
    EXPECT_EQ(read_bytes("AADisk6.dsk"), image);
}

// 35 tracks of 13 * 256 = 3328 bytes. Reading one full turn brings the position back to 0, so the
// replacement track can be written without setting it.
TEST(Writing, ThirteenSectorTrackGoesBackThroughTheCodec) {
    DiskMachine disk;
    const Bytes image = random_bytes(35 * 3328, 97);
    write_bytes("old.d13", image);
    disk.start();
    // The name travels from the panel's buffer into the drive; the image then has to be closed and
    // opened again for the new name to take effect.
    std::snprintf(main_disk(disk.m).image_name_buffer.data(), 256, "old.d13");
    set_image_name(disk.m, main_disk(disk.m), 0);
    close_image(disk.m, main_disk(disk.m), 0);
    open_image(disk.m, main_disk(disk.m), 0);
    const Bytes nibbles = encoded(Bytes(image.begin(), image.begin() + 3328), 0, true);
    for (std::size_t i = 0; i < nibbles.size(); ++i)
        ASSERT_EQ(disk.read(SHIFT), nibbles[i]) << i;
    const Bytes fresh = random_bytes(3328, 98);
    const Bytes replacement = encoded(fresh, 0, true);
    disk.write_nibbles(replacement.data(), replacement.size());
    disk.read(MOTOR_OFF);
    Bytes expected = image;
    std::copy(fresh.begin(), fresh.end(), expected.begin());
    EXPECT_EQ(read_bytes("old.d13"), expected);
}

} // namespace
} // namespace kelvaron::disk_test
