// Save states of a started machine with a 16-sector image in drive 1: saving (the image
// measured, the file written) and loading (the file read and checked, the image measured and
// opened again), and the size of the file. Targets: under 10 ms each; the file under 512 KB.
#include "machine/save_state.h"
#include "cards/serial/serial_card_state.h"
#include "hosts/headless/headless_platform.h"
#include "machine/machine.h"
#include "machine/run_loop.h"
#include "shell/startup.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <unistd.h>

namespace {

using namespace kelvaron;

constexpr std::size_t SIZE_TARGET = 512 * 1024;
constexpr char STATE_FILE[] = "bench.kvs";

void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A folder with a system ROM that counts in a loop, empty controller and serial card ROMs and
// an image of random bytes, and a machine started in it and run for a while.
class Bench {
  public:
    Bench() {
        folder_ =
            std::filesystem::temp_directory_path() / ("kelvaron-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
        std::vector<uint8_t> rom(SYSTEM_ROM_SIZE, 0);
        const uint8_t code[] = {0xEE, 0x00, 0x03, 0x4C, 0x00, 0xD0}; // INC $0300 / JMP $D000
        std::copy(std::begin(code), std::end(code), rom.begin());
        rom[0x2FFC] = 0x00;
        rom[0x2FFD] = 0xD0;
        write_file("iip.img", rom);
        write_file("dsk.img", std::vector<uint8_t>(256, 0));
        write_file("ser.img", std::vector<uint8_t>(SSC_ROM_SIZE, 0));
        std::mt19937 generator(1);
        std::vector<uint8_t> image(143360);
        for (auto& byte : image)
            byte = static_cast<uint8_t>(generator());
        write_file("AADisk6.dsk", image);
        machine_ = std::make_unique<Machine>(host_);
        start(*machine_, "I");
        run_milliseconds(*machine_, 100);
    }
    ~Bench() {
        machine_.reset();
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::remove_all(folder_, ignored);
    }
    Machine& machine() { return *machine_; }

  private:
    std::filesystem::path folder_;
    HeadlessPlatform host_;
    std::unique_ptr<Machine> machine_;
};

void BM_SaveState(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        if (save_state(bench.machine(), STATE_FILE).ok()) continue;
        state.SkipWithError("not saved");
        return;
    }
    const auto bytes = std::filesystem::file_size(STATE_FILE);
    state.counters["file_bytes"] = static_cast<double>(bytes);
    if (bytes >= SIZE_TARGET) state.SkipWithError("the file is 512 KB or more");
}
BENCHMARK(BM_SaveState)->Unit(benchmark::kMillisecond);

void BM_LoadState(benchmark::State& state) {
    Bench bench;
    if (!save_state(bench.machine(), STATE_FILE).ok()) {
        state.SkipWithError("not saved");
        return;
    }
    for (auto _ : state) {
        if (load_state(bench.machine(), STATE_FILE).ok()) continue;
        state.SkipWithError("not loaded");
        return;
    }
}
BENCHMARK(BM_LoadState)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
