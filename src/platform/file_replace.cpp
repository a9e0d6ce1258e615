#include "platform/file_replace.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvaron {
namespace {

// As many links in a row as the kernel follows before it gives up with ELOOP.
constexpr int LINK_LIMIT = 40;

// What a name in the same folder as the given one starts with: "" in the current folder.
std::string folder_prefix(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The name that the links starting at name end on; it may not exist yet (a dangling link
// leads to the file that writing through it would create). False with errno set when the
// links go round.
bool follow_links(std::string& path) {
    for (int followed = 0; followed < LINK_LIMIT; ++followed) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length < 0) return false;
        const std::string leads_to(target, static_cast<std::size_t>(length));
        path = leads_to.starts_with('/') ? leads_to : folder_prefix(path) + leads_to;
    }
    errno = ELOOP;
    return false;
}

// A new file in the folder under a short name of its own, so that a target name near the
// length limit still has room; the umask applies to its mode as to any new file.
int create_beside(const std::string& target, std::string& temporary) {
    static std::atomic<unsigned> serial{0};
    const std::string folder = folder_prefix(target);
    for (;;) {
        temporary = folder;
        temporary += ".kelvaron-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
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
    std::string target = name;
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
