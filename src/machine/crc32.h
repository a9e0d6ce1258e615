// The CRC-32 of zlib, PNG and WOZ (reflected polynomial $EDB88320, all ones in and out): the
// check of WOZ images, of save states and of the disk images a state names. Our own, so that
// the core needs no zlib (the web build has none).
#pragma once

#include <cstdint>
#include <span>

namespace kelvaron {

// The CRC of bytes; pass the CRC of what came before to continue over a file read in chunks.
uint32_t crc32(std::span<const uint8_t> bytes, uint32_t previous = 0);

} // namespace kelvaron
