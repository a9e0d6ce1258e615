// Shared test scaffolding: a machine on the headless host, and a scratch working folder,
// since the emulator opens its files by plain name in the current directory.
#pragma once

#include "hosts/headless/headless_platform.h"
#include "machine/emulator.h"
#include "machine/machine.h"
#include "machine/run_loop.h"
#include "shell/startup.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace kelvaron::test {

class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> read(const std::string& name) const;

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// A card's start-up as the slot start-up runs it: a failure ends the run (the message, the
// shutdown) with its exit code.
std::optional<int> card_start(Machine& m, int slot);

// A headless machine whose memory image is reserved, as after the first start-up step.
struct HeadlessMachine {
    HeadlessPlatform host;
    std::unique_ptr<Machine> machine;

    HeadlessMachine();
    Machine& m() { return *machine; }
};

} // namespace kelvaron::test
