// Start-up: from the command tail to a reset processor ready to run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvaron {

struct Machine;

// Runs the start-up sequence up to the processor reset. Ends the program through
// Platform::terminate after the usage text or a fatal error; returns when the dispatch loop
// may be entered.
void start(Machine& m, std::string_view command_tail);

constexpr std::size_t SYSTEM_ROM_SIZE = 12288;
constexpr uint16_t SYSTEM_ROM_ADDRESS = 0xD000;
constexpr int BANNER_WAIT_BIOS_TICKS = 182;

// Reserves and zero-fills the 64 KB memory image; false when the host refuses.
bool reserve_memory_image(Machine& m);

} // namespace kelvaron
