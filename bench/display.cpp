// Display costs: a single write through the text-page and high-resolution handlers (target
// 50 ns each), a full EGA high-resolution redraw of both pages (target 1 ms) and the scan-out
// of one frame (target 1 ms).
#include "display/display.h"
#include "adapter/scan_out.h"
#include "bus/memory.h"
#include "display/video_modes.h"
#include "hosts/headless/headless_platform.h"
#include "machine/machine.h"
#include "shell/startup.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace kelvaron;

// The host is declared before the machine, so it is built first and destroyed last, and outlives
// the machine that is handed it.
struct Display {
    HeadlessPlatform host;
    std::unique_ptr<Machine> machine;

    Display(AdapterChoice kind, std::initializer_list<uint16_t> switches) {
        machine = std::make_unique<Machine>(host, with_adapter(kind));
        reserve_memory_image(*machine);
        display_init(*machine);
        // Soft switches act on being accessed, so a read is enough and its value is dropped.
        for (const uint16_t s : switches)
            read_byte(*machine, s);
        // Fills the text and both high-resolution pages directly in memory, past the write
        // handlers, with a pattern that changes from byte to byte.
        for (uint16_t a = 0x0400; a < 0x6000; ++a)
            machine->bus.memory_image[a] = static_cast<uint8_t>(a * 13);
    }
};

AdapterChoice kind_of(const benchmark::State& state) {
    return state.range(0) == 0 ? AdapterChoice::cga : AdapterChoice::ega;
}

// Shown positions only (k < 120), so every write reaches the adapter.
void BM_TextPageWrite(benchmark::State& state) {
    Display d(kind_of(state), {0xC051});
    unsigned i = 0;
    for (auto _ : state) {
        // Each 128-byte block gives 120 addresses and its last 8 are skipped: i = 125 is block 1,
        // offset 5, so $0485. The round repeats after 960 writes, when the low byte of i has moved
        // on by 192, so a revisited address gets a new value.
        const uint16_t address = static_cast<uint16_t>(0x0400 + (i / 120) % 8 * 128 + i % 120);
        write_byte(*d.machine, address, static_cast<uint8_t>(i));
        ++i;
    }
}
BENCHMARK(BM_TextPageWrite)->Arg(0)->Arg(1)->ArgName("ega");

void BM_HiresWrite(benchmark::State& state) {
    Display d(kind_of(state), {0xC057});
    unsigned i = 0;
    for (auto _ : state) {
        // The same walk over the 64 blocks of the first high-resolution page; the last address of
        // a round, i = 7679, is $3FF7.
        const uint16_t address = static_cast<uint16_t>(0x2000 + (i / 120) % 64 * 128 + i % 120);
        write_byte(*d.machine, address, static_cast<uint8_t>(i * 7));
        ++i;
    }
}
BENCHMARK(BM_HiresWrite)->Arg(0)->Arg(1)->ArgName("ega");

void BM_EgaHiresRedrawBothPages(benchmark::State& state) {
    Display d(AdapterChoice::ega, {0xC057});
    for (auto _ : state)
        redraw_graphics(*d.machine);
}
BENCHMARK(BM_EgaHiresRedrawBothPages)->Unit(benchmark::kMicrosecond);

void BM_ScanOut(benchmark::State& state) {
    // Indexes NAMES, so the range registered below must stay within its five entries.
    const int mode = static_cast<int>(state.range(0));
    static constexpr const char* NAMES[] = {"ega_text40", "ega_lores", "ega_hires", "cga_hires",
                                            "dos_text80"};
    state.SetLabel(NAMES[mode]);
    // Mode 1 touches no switch and shows what display_init leaves; modes 2, 3 and 4 all read
    // $C057.
    Display d(mode == 3 ? AdapterChoice::cga : AdapterChoice::ega,
              mode == 0   ? std::initializer_list<uint16_t>{0xC051}
              : mode == 1 ? std::initializer_list<uint16_t>{}
                          : std::initializer_list<uint16_t>{0xC057});
    // Has to follow the constructor, which sets up the Apple display that this call replaces.
    if (mode == 4) restore_dos_text_mode(*d.machine);
    Frame frame;
    for (auto _ : state) {
        scan_out(d.machine->adapter, 0, frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_ScanOut)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
