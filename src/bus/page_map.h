// The initial page map: plain memory for RAM, the I/O page, the slot ROM pages, the expansion
// window, and the ROM area whose writes are discarded.
#pragma once

#include <cstdint>

namespace kelvaron {

struct Bus;
struct Machine;

void install_initial_page_map(Machine& m);

// Every page plain read/write memory: the bare processor of kelvaron-6502.
void install_flat_ram_map(Bus& bus);

// Whether a read of address gives the same byte, with no side effect, until the slice ends
// or the program writes a switch: a program polling it alone cannot stop polling before.
bool steady_read(const Bus& bus, uint16_t address);

} // namespace kelvaron
