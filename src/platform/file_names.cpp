/*
 * Matches file names to what is on disk with plain POSIX calls. name_in_any_case walks a path part
 * by part and reads a folder only where the part as written is missing; absolute_name works on the
 * text alone, apart from asking for the current folder. When either cannot finish, it hands back
 * the name it was given, not a half-resolved one.
 */
#include "platform/file_names.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kelvaron {
namespace {

// A link counts as there even when it leads nowhere.
bool present(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Folds only A to Z, so the result does not depend on the locale and bytes above 127 must match
// exactly.
bool same_ignoring_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
               };
               return lower(x) == lower(y);
           });
}

// The parts between the slashes, none empty.
std::vector<std::string> parts_of(const std::string& name) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start < name.size();) {
        // With no slash left, find gives npos and min turns it into the size, so start passes the
        // end and the loop stops. "/a//b" gives "a" and "b".
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (end > start) parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The folder ("" is the current one, "/" the root) followed by one more part.
std::string joined(const std::string& folder, const std::string& part) {
    return folder.empty() || folder.back() == '/' ? folder + part : folder + "/" + part;
}

std::optional<std::string> entry_in_any_case(const std::string& folder, const std::string& part) {
    std::optional<std::string> found;
    DIR* entries = ::opendir(folder.empty() ? "." : folder.c_str());
    if (entries == nullptr) return found;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // readdir promises no order, so the smallest name is kept: GAME.PO wins over game.po,
        // since capitals sort first in bytes.
        if (same_ignoring_case(name, part) && (!found || name < *found)) found = name;
    }
    ::closedir(entries);
    return found;
}

} // namespace

std::string name_in_any_case(const std::string& name) {
    if (name.empty() || present(name)) return name;
    std::string resolved = name.front() == '/' ? "/" : "";
    for (const std::string& part : parts_of(name)) {
        // The part as written wins over a match in another case, and spares reading the folder.
        if (present(joined(resolved, part))) {
            resolved = joined(resolved, part);
            continue;
        }
        const auto match = entry_in_any_case(resolved, part);
        if (!match) return name;
        resolved = joined(resolved, *match);
    }
    // A final slash asks for a folder.
    if (name.back() == '/') {
        // With the slash on, lstat follows a final link and fails on a plain file, so only a
        // folder passes.
        resolved += '/';
        if (!present(resolved)) return name;
    }
    return resolved;
}

std::string why_not_opened(const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return "no such file";
    if (S_ISDIR(info.st_mode)) return "it is a folder";
    if (!S_ISREG(info.st_mode)) return "it is not a regular file";
    // O_NONBLOCK keeps the open from waiting if the name has become a FIFO since the stat.
    const int handle = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0) return std::strerror(errno);
    ::close(handle);
    return {};
}

std::string absolute_name(const std::string& name) {
    std::string from = name;
    if (name.empty() || name.front() != '/') {
        char current[PATH_MAX];
        if (::getcwd(current, sizeof current) == nullptr) return name;
        from = std::string(current) + "/" + name;
    }
    std::vector<std::string> kept;
    for (const std::string& part : parts_of(from)) {
        if (part == "..") {
            // With no part left to drop, ".." stays at the root: "/../a" gives "/a".
            if (!kept.empty()) kept.pop_back();
        } else if (part != ".") {
            kept.push_back(part);
        }
    }
    std::string absolute;
    for (const std::string& part : kept)
        absolute += "/" + part;
    return absolute.empty() ? "/" : absolute;
}

} // namespace kelvaron
