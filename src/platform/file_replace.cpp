#include "platform/file_replace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvaron {
namespace {

namespace fs = std::filesystem;

// As many links in a row as the kernel follows before it gives up with ELOOP.
constexpr int LINK_LIMIT = 40;

// The name that the links starting at name end on; it may not exist yet (a dangling link
// leads to the file that writing through it would create). False with errno set when the
// links go round.
bool follow_links(fs::path& path) {
    for (int followed = 0; followed < LINK_LIMIT; ++followed) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) return true;
        const fs::path target = fs::read_symlink(path, error);
        if (error) {
            errno = error.value();
            return false;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    errno = ELOOP;
    return false;
}

// A new file in the folder under a short name of its own, so that a target name near the
// length limit still has room; the umask applies to its mode as to any new file.
int create_beside(const fs::path& target, std::string& temporary) {
    static std::atomic<unsigned> serial{0};
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (;;) {
        temporary =
            (folder / (".kelvaron-" + std::to_string(::getpid()) + "-" + std::to_string(serial++)))
                .string();
        const int handle =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        // A name left over by an earlier process with the same number: the next one.
        if (handle >= 0 || errno != EEXIST) return handle;
    }
}

bool write_all(int handle, const void* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(handle, static_cast<const char*>(data) + done, size - done);
        if (put < 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

ReplaceOutcome failure() {
    return {ReplaceStatus::failed, errno};
}

} // namespace

ReplaceOutcome replace_file(const std::string& name, const void* data, std::size_t size,
                            ExistingFile existing) {
    fs::path target(name);
    if (!follow_links(target)) return failure();
    struct stat old {};
    const bool present = ::stat(target.c_str(), &old) == 0;
    if (!present && errno != ENOENT) return failure();
    if (present && !S_ISREG(old.st_mode)) return {ReplaceStatus::not_regular, 0};
    if (present && existing == ExistingFile::keep) return {ReplaceStatus::exists, 0};

    std::string temporary;
    const int handle = create_beside(target, temporary);
    if (handle < 0) return failure();
    bool done =
        write_all(handle, data, size) && (!present || ::fchmod(handle, old.st_mode & 07777) == 0);
    int error = errno;
    if (::close(handle) != 0 && done) {
        done = false;
        error = errno;
    }
    if (done && std::rename(temporary.c_str(), target.c_str()) == 0)
        return {ReplaceStatus::replaced, 0};
    if (done) error = errno;
    std::remove(temporary.c_str());
    return {ReplaceStatus::failed, error};
}

bool names_open_file(const std::string& name, int handle) {
    struct stat named {};
    struct stat open {};
    return ::stat(name.c_str(), &named) == 0 && ::fstat(handle, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

} // namespace kelvaron
