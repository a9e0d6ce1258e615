// The 65C02: reset and the slices of the dispatch loop.
#pragma once

#include "cpu/opcode_cycles.h"
#include "cpu/processor.h"

#include <cstdint>

namespace kelvaron {

// A, X, Y 0, S $FF, every flag and the event marker clear, PC from the reset vector at $FFFC
// of the memory image.
void reset(ProcessorState& cpu, const uint8_t* memory_image);

// Runs instructions until emulated_cycles reaches the deadline, the event marker is found set
// before an instruction, or (when asked) an instruction jumps to itself.
SliceEnd run_slice(const Processor& p, uint64_t cycle_deadline);

} // namespace kelvaron
