// What a debugger session does to the debug state between runs of the loop: set breakpoints,
// watchpoints and exceptions, prepare a step or a continue, and look at the stack and the
// history after a stop. Each leaves the loop's fast tests up to date.
#pragma once

#include "cpu/debug_hooks.h"

#include <vector>

namespace kelvaron::debug {

// Replaces the breakpoints of that kind (an editor sends the whole set each time).
void set_breakpoints(DebugState& d, BreakpointKind kind, std::vector<Breakpoint> breakpoints);
void set_watchpoints(DebugState& d, std::vector<Watchpoint> watchpoints);
void set_exceptions(DebugState& d, uint8_t filters);

// Going on after a stop (or at the start). The instruction at PC runs without being checked,
// so that a breakpoint there does not stop the machine again at once.
void resume(DebugState& d);
// One instruction.
void step_in(DebugState& d);
// A JSR or a BRK runs until it has returned (to the byte after its operand, or after a
// return that brings the stack back to the level); any other instruction is one step.
void step_over(DebugState& d, const ProcessorState& cpu, const uint8_t* memory_image);
// Until the current subroutine has returned.
void step_out(DebugState& d, const ProcessorState& cpu, const uint8_t* memory_image);
// Until PC reaches the address.
void run_to(DebugState& d, uint16_t address);

// The return addresses on the stack, innermost first: each pushed word that a JSR could have
// pushed (the byte two before it is a JSR opcode), plus one.
std::vector<uint16_t> return_addresses(const ProcessorState& cpu, const uint8_t* memory_image);

// The recorded instructions, oldest first.
std::vector<HistoryEntry> history(const DebugState& d);

// Rebuilds the loop's fast tests from the breakpoints, watchpoints, exceptions and step.
void rearm(DebugState& d);

} // namespace kelvaron::debug
