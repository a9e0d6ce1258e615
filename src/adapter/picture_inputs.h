// What the last scanned-out picture was made of: the adapter's registers, its memory and the
// blink phase. The same inputs make the same picture, so a host that shows frames as they come
// can skip scanning out, comparing and uploading one while the screen stands still, as it does
// while a program waits for a key. Comparing the 256 KB of memory costs a small part of a
// scan-out.
#pragma once

#include "adapter/adapter.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvaron {

class PictureInputs {
  public:
    // Whether a scan-out at time_ms would differ from the last one recorded; records the
    // inputs when it would.
    bool changed(const Adapter& adapter, uint64_t time_ms);

  private:
    std::optional<AdapterRegisters> registers_;
    std::vector<uint8_t> memory_;
    bool blink_visible_ = false;
};

} // namespace kelvaron
