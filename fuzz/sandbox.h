// What the fuzz targets share: a folder of their own that holds our firmware's ROM files and
// a write-protected copy of the demo disk (the emulator opens its files by plain name in the
// current folder), and a machine started there as `kelvaron-headless I` starts it.
#pragma once

#include "hosts/headless/headless_platform.h"
#include "machine/emulator.h"
#include "machine/machine.h"
#include "machine/run_loop.h"

#include <memory>

namespace kelvaron::fuzz {

// From LLVMFuzzerInitialize: makes the sandbox folder the current one for the whole run (it
// is removed at exit). The fuzzer's own path arguments (inputs, corpus folders, artifacts)
// are made absolute first, so that they still name what the user meant.
void enter_sandbox(int* argc, char*** argv);

// A fresh machine per input, so that nothing carries over from one input to the next.
class StartedMachine {
  public:
    StartedMachine();
    // Runs the shutdown (which closes the image files) unless it has run.
    ~StartedMachine();
    StartedMachine(const StartedMachine&) = delete;
    StartedMachine& operator=(const StartedMachine&) = delete;

    Machine& m() { return *machine_; }
    HeadlessPlatform& host() { return host_; }

  private:
    HeadlessPlatform host_;
    std::unique_ptr<Machine> machine_;
};

} // namespace kelvaron::fuzz
