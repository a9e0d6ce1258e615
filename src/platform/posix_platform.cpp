// File and memory services of every host on a POSIX system (the page's too, on its in-memory
// file system): plain host files, a plain name looked up in the current directory.
#include "platform/posix_platform.h"

#include "platform/file_replace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvaron {

MemoryBlock PosixPlatform::reserve_memory(std::size_t bytes) {
    MemoryBlock block(new (std::nothrow) uint8_t[bytes]);
    if (block) std::memset(block.get(), 0, bytes);
    return block;
}

int PosixPlatform::file_open(const std::string& name, FileAccess access) {
    const int flags = access == FileAccess::read ? O_RDONLY : O_RDWR;
    // Non-blocking, so that a FIFO cannot hold the open up; regular files do not care.
    const int handle = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0) return -1;
    struct stat info {};
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(handle);
        return -1;
    }
    return handle;
}

long PosixPlatform::file_read(int handle, void* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(handle, static_cast<char*>(buffer) + done, count - done);
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long>(done);
}

long PosixPlatform::file_write(int handle, const void* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(handle, static_cast<const char*>(buffer) + done, count - done);
        if (put < 0) return -1;
        done += static_cast<std::size_t>(put);
    }
    return static_cast<long>(done);
}

bool PosixPlatform::file_seek(int handle, long offset) {
    return ::lseek(handle, offset, SEEK_SET) == offset;
}

void PosixPlatform::file_close(int handle) {
    ::close(handle);
}

bool PosixPlatform::file_close_checked(int handle) {
    return ::close(handle) == 0;
}

bool PosixPlatform::file_still_named(int handle, const std::string& name) {
    return names_open_file(name, handle);
}

FileKind PosixPlatform::file_kind(const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return FileKind::missing;
    return S_ISREG(info.st_mode) ? FileKind::regular : FileKind::other;
}

long PosixPlatform::file_size(int handle) {
    struct stat info {};
    return ::fstat(handle, &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

bool PosixPlatform::file_lock(int handle) {
    if (::flock(handle, LOCK_EX | LOCK_NB) == 0) return true;
    // Only another holder counts; where locks are not available at all, writing goes on.
    return errno != EWOULDBLOCK;
}

std::optional<uint8_t> PosixPlatform::file_attributes(const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    uint8_t attributes = 0;
    // Checked on the mode bits too: root may open any file for writing.
    const bool grants_write = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (!grants_write || ::access(name.c_str(), W_OK) != 0) attributes |= FILE_ATTR_READ_ONLY;
    if (name.size() >= 4) {
        std::string ext = name.substr(name.size() - 4);
        for (char& c : ext)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (ext == ".d13") attributes |= FILE_ATTR_SYSTEM;
    }
    return attributes;
}

bool PosixPlatform::file_replace(const std::string& name, const void* data, std::size_t size) {
    return replace_file(name, data, size).status == ReplaceStatus::replaced;
}

} // namespace kelvaron
