// A fresh folder holding the project's own firmware (and, if asked, the demo disk as drive
// 1's image), in which kelvaron-headless runs a script; helpers to read its text screens.
#pragma once

#include "support/machine_fixture.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvaron::test {

constexpr uint16_t TEXT_PAGE_1 = 0x0400;
constexpr uint16_t TEXT_PAGE_2 = 0x0800;
constexpr std::size_t DEMO_DISK_BYTES = 143360;

// Address of text row `row` (0-23) of the text page at `page`.
uint16_t text_row_address(int row, uint16_t page = TEXT_PAGE_1);

// Row `row` of a text page as plain ASCII (bit 7 and the inverse/flash bits dropped),
// trailing blanks cut.
std::string text_row(const std::vector<uint8_t>& memory, int row, uint16_t page = TEXT_PAGE_1);

class FirmwareFolder : public ::testing::Test {
  protected:
    void SetUp() override;

    // Copies the built demo disk in as "AADisk6.dsk".
    void insert_demo_disk() const;
    std::vector<uint8_t> demo_disk() const;

    // Runs kelvaron-headless with option I on the script; fails the test on a non-zero exit.
    ProgramRun run_script(const std::string& script, const std::vector<std::string>& extra = {});
    std::vector<uint8_t> memory(const std::string& dump = "memory.bin") const;

    ScratchFolder folder;
};

// Script lines that boot the demo and wait for its menu.
std::string boot_demo_script();

} // namespace kelvaron::test
