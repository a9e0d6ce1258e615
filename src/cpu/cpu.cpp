#include "cpu/cpu.h"

#include "machine.h"
#include "platform/platform.h"

namespace kelvaron {

const std::array<uint8_t, 256> opcode_cycles{};

void reset(Machine& m) {
    auto& cpu = m.cpu;
    cpu.a = cpu.x = cpu.y = 0;
    cpu.s = 0xFF;
    cpu.internal_status = 0;
    m.events.event_marker.store(false, std::memory_order_relaxed);
    cpu.pc = static_cast<uint16_t>(m.bus.memory_image[0xFFFC] | m.bus.memory_image[0xFFFD] << 8);
}

void step(Machine& m) {
    m.cpu.emulated_cycles += 2;
}

void run_slice(Machine& m, uint64_t cycle_deadline) {
    while (m.cpu.emulated_cycles < cycle_deadline)
        step(m);
}

void run(Machine& m) {
    for (;;)
        run_slice(m, m.platform.end_slice(m));
}

} // namespace kelvaron
