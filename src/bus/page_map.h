// The initial page map: plain memory for RAM, the I/O page, the slot ROM pages, the expansion
// window, and the ROM area whose writes are discarded.
#pragma once

namespace kelvaron {

struct Bus;
struct Machine;

void install_initial_page_map(Machine& m);

// Every page plain read/write memory: the bare processor of kelvaron-6502.
void install_flat_ram_map(Bus& bus);

} // namespace kelvaron
