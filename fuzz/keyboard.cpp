// The keyboard handler on arbitrary scan-code streams with timer ticks between them, on a
// started machine. The input is pairs of bytes: a scan code for the keyboard, then what
// follows it: bits 0-1 the number of timer ticks, bit 2 a millisecond of the machine's own
// run, which acts on the events the keys raised (quit, reset, the control panel).
#include "pc/keyboard.h"
#include "pc/timer.h"
#include "sandbox.h"

using namespace kelvaron;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::enter_sandbox(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::StartedMachine started;
    Machine& m = started.m();
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        keyboard_byte(m, data[i]);
        const uint8_t then = data[i + 1];
        for (int tick = 0; tick < (then & 3); ++tick)
            timer_tick(m);
        // After a quit the machine has shut down: the rest of the input goes nowhere.
        if ((then & 4) && run_milliseconds(m, 1)) break;
    }
    return 0;
}
