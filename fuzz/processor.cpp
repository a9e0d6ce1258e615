// The processor on arbitrary 64 KB memory images, on a started machine: every card, soft
// switch and display handler installed as in a real run, the demo disk write-protected in
// drive 1. The input (zero-filled to 64 KB) replaces the memory image, the processor resets
// from its vector and runs for a bounded time, timer ticks included: at most 100,000
// instructions.
#include "bus/bus_state.h"
#include "cpu/cpu.h"
#include "sandbox.h"

#include <cstring>

using namespace kelvaron;

namespace {

// Every instruction charges at least two cycles.
constexpr uint64_t RUN_CYCLES = 200'000;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::enter_sandbox(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::StartedMachine started;
    Machine& m = started.m();
    std::memset(m.bus.memory_image, 0, MEMORY_IMAGE_SIZE);
    std::memcpy(m.bus.memory_image, data, std::min<std::size_t>(size, MEMORY_IMAGE_SIZE));
    reset(m);
    run_cycles(m, RUN_CYCLES);
    return 0;
}
