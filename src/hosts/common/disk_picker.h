// The disk picker's model, apart from any window: the recent images first, then the parent
// folder, the folders and the images of every supported extension in the current folder;
// a selection moved by keys or the mouse, type-to-find, and the drive the choice goes to.
// The recent images are kept, one path a line, in the XDG state folder.
#pragma once

#include "hosts/common/host_settings.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelvaron {

constexpr std::size_t MAX_RECENT_IMAGES = 8;
// Characters typed within this time of each other make one prefix to find.
constexpr int64_t FIND_PAUSE_MS = 1000;

// $XDG_STATE_HOME/kelvaron, or ~/.local/state/kelvaron; empty when neither variable is set.
std::filesystem::path state_folder(const EnvironmentLookup& lookup);

// The recent images, newest first, in the file recent-images of the state folder.
class RecentImages {
  public:
    // No folder: nothing is read or kept.
    explicit RecentImages(std::filesystem::path folder);
    // Newest first, only those that still exist.
    std::vector<std::string> list() const;
    // Puts the image first (as an absolute path) and writes the file; false when it cannot.
    bool remember(const std::string& image);

  private:
    std::filesystem::path file_;
    std::vector<std::string> paths_;
};

struct PickerEntry {
    enum class Kind : uint8_t { recent, parent, folder, image };
    Kind kind;
    std::string name; // as shown: a file or folder name, "..", or a recent image's name
    std::filesystem::path path;
};

class DiskPicker {
  public:
    DiskPicker(RecentImages& recents, std::filesystem::path folder);

    // Opens on the folder for the drive (0 = drive 1), the selection at the top.
    void open(int drive);
    const std::filesystem::path& folder() const { return folder_; }
    const std::vector<PickerEntry>& entries() const { return entries_; }
    std::size_t selected() const { return selected_; }
    int drive() const { return drive_; }
    void set_drive(int drive) { drive_ = drive == 0 ? 0 : 1; }

    // Arrows, page keys, Home and End: the selection moves by delta and stops at the ends.
    void move(int delta);
    void select(std::size_t index);
    // Type-to-find: the first entry whose name starts with what was typed (any case).
    void type(char c, int64_t now_ms);
    // Enter: a folder (or "..") is opened and nothing is returned; an image is returned, by
    // its path from the current folder when that is the shorter.
    std::optional<std::string> choose();
    // A chosen image went into its drive: it heads the recent images.
    void image_inserted(const std::string& path);

  private:
    void list();

    RecentImages& recents_;
    std::filesystem::path folder_;
    std::vector<PickerEntry> entries_;
    std::size_t selected_ = 0;
    int drive_ = 0;
    std::string typed_;
    int64_t typed_at_ms_ = 0;
};

} // namespace kelvaron
