// The emulated PC display adapter (CGA or EGA) that the Apple screens are rendered into.
#pragma once

#include <cstdint>

namespace kelvaron {

class Adapter {
  public:
    // BIOS INT 10h function 00h; bit 7 of mode keeps the adapter memory.
    void bios_set_mode(uint8_t mode) { mode_ = mode & 0x7F; }
    uint8_t mode() const { return mode_; }

  private:
    uint8_t mode_ = 0x03;
};

} // namespace kelvaron
