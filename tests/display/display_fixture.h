// A started display on the headless host: memory reserved, display_init run on the chosen
// adapter, and helpers that read adapter memory as the Apple screens are laid out in it.
#pragma once

#include "adapter/adapter.h"
#include "bus/memory.h"
#include "display/display.h"
#include "display/display_state.h"
#include "hosts/headless/headless_platform.h"
#include "machine/machine.h"
#include "shell/startup.h"

#include <memory>
#include <vector>

namespace kelvaron::test {

struct Cell {
    uint8_t character;
    uint8_t attribute;
    bool operator==(const Cell&) const = default;
};

class DisplayMachine {
  public:
    // force_cga: option C, detection skipped.
    explicit DisplayMachine(AdapterChoice kind, bool force_cga = false,
                            uint8_t video_mode = VIDEO_MODE_AT_START)
        : machine_(std::make_unique<Machine>(host_, with_adapter(kind))) {
        reserve_memory_image(*machine_);
        if (force_cga) machine_->settings.ega_detection_enabled = 0;
        machine_->display.video_mode = video_mode;
        display_init(*machine_);
    }

    Machine& m() { return *machine_; }
    Adapter& adapter() { return machine_->adapter; }
    bool ega() const { return machine_->settings.has_display_flag(DF_EGA); }

    void write(uint16_t address, uint8_t value) { write_byte(*machine_, address, value); }
    // Any access to a switch acts; a read is the usual way the Apple's software makes it.
    void touch(uint16_t address) { read_byte(*machine_, address); }
    void touch_all(const std::vector<uint16_t>& switches) {
        for (const uint16_t s : switches)
            touch(s);
    }

    // The 40x25 text cell at an offset of the rendering memory (B800h or, on the EGA, the
    // text planes).
    Cell cell_at(uint32_t offset) {
        if (ega()) return {adapter().plane_byte(0, offset), adapter().plane_byte(1, offset)};
        return {adapter().plane_byte(0, offset), adapter().plane_byte(0, offset + 1)};
    }
    Cell cell(int row, int column) { return cell_at(static_cast<uint32_t>(row * 80 + column * 2)); }

    // CGA memory byte, or EGA plane byte.
    uint8_t cga_byte(uint32_t offset) { return adapter().plane_byte(0, offset); }
    uint8_t plane(unsigned p, uint32_t offset) { return adapter().plane_byte(p, offset); }

    std::vector<uint8_t> dump() { return adapter().dump(ega()); }

  private:
    HeadlessPlatform host_;
    std::unique_ptr<Machine> machine_;
};

// Switch addresses.
constexpr uint16_t GRAPHICS = 0xC050;
constexpr uint16_t TEXT = 0xC051;
constexpr uint16_t FULL = 0xC052;
constexpr uint16_t MIXED = 0xC053;
constexpr uint16_t PAGE1 = 0xC054;
constexpr uint16_t PAGE2 = 0xC055;
constexpr uint16_t LORES = 0xC056;
constexpr uint16_t HIRES = 0xC057;

} // namespace kelvaron::test
