// The file and memory services of the seam on a POSIX system, which every host uses.
#pragma once

#include "platform/platform.h"

namespace kelvaron {

// Declares the overrides through which memory is reserved and host files are used. file_open turns
// a name into an int handle, and the read, write, seek, size, lock and close calls then work on
// that handle. Attributes, kind and replacement go by name, and file_still_named takes both.
class PosixPlatform : public Platform {
  public:
    MemoryBlock reserve_memory(std::size_t bytes) override;
    int file_open(const std::string& name, FileAccess access) override;
    long file_read(int handle, void* buffer, std::size_t count) override;
    long file_write(int handle, const void* buffer, std::size_t count) override;
    bool file_seek(int handle, long offset) override;
    void file_close(int handle) override;
    std::optional<uint8_t> file_attributes(const std::string& name) override;
    FileKind file_kind(const std::string& name) override;
    long file_size(int handle) override;
    bool file_lock(int handle) override;
    bool file_close_checked(int handle) override;
    bool file_still_named(int handle, const std::string& name) override;
    bool file_replace(const std::string& name, const void* data, std::size_t size) override;
};

} // namespace kelvaron
