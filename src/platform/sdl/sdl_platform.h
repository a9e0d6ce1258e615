// The desktop host: real standard streams and files, a timer thread at 1,193,182 / 9,320 Hz.
#pragma once

#include "platform/adapter/adapter.h"
#include "platform/host_settings.h"
#include "platform/platform.h"

#include <atomic>
#include <thread>

namespace kelvaron {

class SdlPlatform : public Platform {
  public:
    explicit SdlPlatform(const HostSettings& settings) : settings_(settings) {}
    ~SdlPlatform() override;

    void write_stdout(std::string_view cp437) override;
    void write_stderr(std::string_view bytes) override;
    Adapter& adapter() override { return adapter_; }
    void hook_timer(Machine& m) override;
    void unhook_timer() override;
    void idle_wait(Machine& m) override;
    uint64_t end_slice(Machine& m) override;

  private:
    HostSettings settings_;
    Adapter adapter_;
    std::thread timer_thread_;
    std::atomic<bool> timer_running_{false};
};

} // namespace kelvaron
