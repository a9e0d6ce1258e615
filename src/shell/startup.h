// Start-up: from the command tail to a reset processor ready to run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvaron {

struct Machine;

// The start-up sequence up to the banner; returns the exit code when the run ends there (the
// usage text, a fatal error: the shutdown has run).
std::optional<int> start_to_banner(Machine& m, std::string_view command_tail);
// The rest once the banner has had its time, up to the processor reset.
std::optional<int> finish_start(Machine& m);

// The whole start-up on the machine's clock, the banner's wait passing at once: what a test
// or a tool does before it runs the machine.
std::optional<int> start(Machine& m, std::string_view command_tail);

constexpr std::size_t SYSTEM_ROM_SIZE = 12288;
constexpr uint16_t SYSTEM_ROM_ADDRESS = 0xD000;
constexpr int BANNER_WAIT_BIOS_TICKS = 182;

// Reserves and zero-fills the 64 KB memory image; false when the host refuses.
bool reserve_memory_image(Machine& m);

} // namespace kelvaron
