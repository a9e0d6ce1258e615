/*
 * Builds the list of entries a picker shows and turns a selection into either another folder or an
 * image path. DiskPicker rebuilds its entries from RecentImages and the current folder on each
 * open and each folder change, which also resets the selection and the typed prefix. choose()
 * leaves the recent images alone; they change when image_inserted() is called, which also rewrites
 * their file.
 */
#include "hosts/common/disk_picker.h"

#include "machine/emulator.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace kelvaron {
namespace {

namespace fs = std::filesystem;

constexpr const char* RECENT_FILE = "recent-images";

// The character goes through unsigned char because tolower is undefined for negative values, which
// bytes above 127 can be where char is signed.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The drives keep names of up to 63 characters: the image's path from the current folder when
// that is shorter than the absolute one.
std::string shortest_path(const fs::path& path) {
    std::error_code error;
    const fs::path here = fs::current_path(error);
    const fs::path relative = error ? fs::path() : path.lexically_relative(here);
    const std::string absolute = path.string();
    // From /home/u/disks, the image /home/u/disks/a.dsk becomes a.dsk, while /x.dsk stays absolute
    // because ../../../x.dsk is longer. The comparison is textual and does not follow symbolic
    // links.
    return !relative.empty() && relative.string().size() < absolute.size() ? relative.string()
                                                                           : absolute;
}

bool before_ignoring_case(const PickerEntry& a, const PickerEntry& b) {
    const std::string la = lower(a.name);
    const std::string lb = lower(b.name);
    // Names that differ only in case fall back to a byte comparison, so their order does not
    // depend on the order the directory gives them.
    return la != lb ? la < lb : a.name < b.name;
}

} // namespace

fs::path state_folder(const EnvironmentLookup& lookup) {
    // A relative XDG_STATE_HOME is passed over, and HOME is tried next.
    if (const char* state = lookup("XDG_STATE_HOME"); state && *state == '/')
        return fs::path(state) / "kelvaron";
    if (const char* home = lookup("HOME"); home && *home)
        return fs::path(home) / ".local" / "state" / "kelvaron";
    return {};
}

RecentImages::RecentImages(fs::path folder) {
    if (folder.empty()) return;
    file_ = folder / RECENT_FILE;
    std::ifstream in(file_);
    // A missing file simply leaves the list empty. Blank lines do not count towards the limit.
    for (std::string line; std::getline(in, line) && paths_.size() < MAX_RECENT_IMAGES;)
        if (!line.empty()) paths_.push_back(line);
}

std::vector<std::string> RecentImages::list() const {
    std::vector<std::string> present;
    std::error_code error;
    // Missing images are left out of the answer but stay in paths_, so they show again once the
    // file is back.
    for (const std::string& path : paths_)
        if (fs::is_regular_file(path, error)) present.push_back(path);
    return present;
}

bool RecentImages::remember(const std::string& image) {
    std::error_code error;
    const std::string path = fs::absolute(image, error).lexically_normal().string();
    // Erasing the path before inserting it keeps each image in the list once: remembering b in a,
    // b, c gives b, a, c.
    std::erase(paths_, path);
    paths_.insert(paths_.begin(), path);
    if (paths_.size() > MAX_RECENT_IMAGES) paths_.resize(MAX_RECENT_IMAGES);
    // Without a file the list in memory has still changed, so the image shows as recent until the
    // program ends.
    if (file_.empty()) return false;
    fs::create_directories(file_.parent_path(), error);
    // Written beside and renamed over, so that a crash leaves the old list or the new one.
    const fs::path partial = file_.string() + ".new";
    {
        std::ofstream out(partial, std::ios::trunc);
        for (const std::string& p : paths_)
            out << p << '\n';
        // The flush brings out write errors before the rename, so a partly written list does not
        // replace the old one.
        if (!out.flush()) return false;
    }
    fs::rename(partial, file_, error);
    return !error;
}

DiskPicker::DiskPicker(RecentImages& recents, fs::path folder) : recents_(recents) {
    std::error_code error;
    folder_ = fs::absolute(folder, error).lexically_normal();
    // A trailing slash, as in /disks/, leaves an empty last component, and the parent of that path
    // would be /disks again. Dropping it here makes ".." go up a level at the first try. The root
    // has no relative path and stays as it is.
    if (!folder_.has_filename() && folder_.has_relative_path()) folder_ = folder_.parent_path();
}

void DiskPicker::open(int drive) {
    set_drive(drive);
    list();
}

void DiskPicker::list() {
    entries_.clear();
    selected_ = 0;
    typed_.clear();
    for (const std::string& recent : recents_.list())
        entries_.push_back(
            {PickerEntry::Kind::recent, fs::path(recent).filename().string(), recent});
    std::error_code error;
    if (folder_.has_relative_path())
        entries_.push_back({PickerEntry::Kind::parent, "..", folder_.parent_path()});
    std::vector<PickerEntry> folders;
    std::vector<PickerEntry> images;
    for (fs::directory_iterator it(folder_, fs::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(".")) continue;
        // A separate error code keeps one entry whose type cannot be read from ending the whole
        // loop, which stops on error.
        std::error_code kind_error;
        if (it->is_directory(kind_error))
            folders.push_back({PickerEntry::Kind::folder, name, it->path()});
        else if (it->is_regular_file(kind_error) && Emulator::is_image_name(name))
            images.push_back({PickerEntry::Kind::image, name, it->path()});
    }
    std::sort(folders.begin(), folders.end(), before_ignoring_case);
    std::sort(images.begin(), images.end(), before_ignoring_case);
    entries_.insert(entries_.end(), folders.begin(), folders.end());
    entries_.insert(entries_.end(), images.begin(), images.end());
}

void DiskPicker::move(int delta) {
    if (entries_.empty()) return;
    // Signed arithmetic lets a large negative delta pass below zero before the clamp: from entry
    // 3, a delta of -10 gives 0.
    const auto last = static_cast<long>(entries_.size()) - 1;
    selected_ =
        static_cast<std::size_t>(std::clamp(static_cast<long>(selected_) + delta, 0L, last));
}

void DiskPicker::select(std::size_t index) {
    if (index < entries_.size()) selected_ = index;
}

void DiskPicker::type(char c, int64_t now_ms) {
    // The pause is measured from the previous key, not the first one. With "d" at 5000 ms and "i"
    // at 5600 the prefix is "di"; an "s" at 6700 comes 1100 ms later and starts a new one.
    if (now_ms - typed_at_ms_ > FIND_PAUSE_MS) typed_.clear();
    typed_at_ms_ = now_ms;
    typed_ += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto found = std::find_if(entries_.begin(), entries_.end(), [this](const PickerEntry& e) {
        return e.kind != PickerEntry::Kind::parent && lower(e.name).starts_with(typed_);
    });
    // With no match the selection stays where it is, but the typed character remains in the
    // prefix.
    if (found != entries_.end()) selected_ = static_cast<std::size_t>(found - entries_.begin());
}

std::optional<std::string> DiskPicker::choose() {
    if (selected_ >= entries_.size()) return std::nullopt;
    // A copy is needed, since list() clears entries_ and a reference into it would dangle.
    const PickerEntry entry = entries_[selected_];
    if (entry.kind == PickerEntry::Kind::parent || entry.kind == PickerEntry::Kind::folder) {
        folder_ = entry.path;
        list();
        return std::nullopt;
    }
    return shortest_path(entry.path);
}

void DiskPicker::image_inserted(const std::string& path) {
    recents_.remember(path);
}

} // namespace kelvaron
