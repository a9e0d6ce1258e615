#include "platform/file_names.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace kelvaron {
namespace {

namespace fs = std::filesystem;

bool present(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
               };
               return lower(x) == lower(y);
           });
}

std::optional<std::string> entry_in_any_case(const fs::path& folder, const std::string& part) {
    std::optional<std::string> found;
    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (same_ignoring_case(name, part) && (!found || name < *found)) found = name;
    }
    return found;
}

} // namespace

std::string name_in_any_case(const std::string& name) {
    if (name.empty() || present(name)) return name;
    const fs::path path(name);
    fs::path resolved = path.root_path();
    for (const fs::path& part : path.relative_path()) {
        if (present(resolved / part)) {
            resolved /= part;
            continue;
        }
        const auto match = entry_in_any_case(resolved, part.string());
        if (!match) return name;
        resolved /= *match;
    }
    return resolved.string();
}

std::string why_not_opened(const std::string& name) {
    std::error_code error;
    const auto status = fs::status(name, error);
    if (!fs::exists(status)) return "no such file";
    if (fs::is_directory(status)) return "it is a folder";
    if (!fs::is_regular_file(status)) return "it is not a regular file";
    const int handle = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0) return std::strerror(errno);
    ::close(handle);
    return {};
}

} // namespace kelvaron
