/*
 * Breaks text to a width and keeps the state drawn over the picture behind one lock. Changes come
 * in with the caller's clock and raise a version count, but time running out raises nothing, so a
 * drawer has to watch both version() and next_expiry(). view() copies what is live at a given
 * moment, so drawing from the copy needs no lock.
 */
#include "hosts/common/overlay_state.h"

#include <algorithm>

namespace kelvaron {
namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; 0xC3 0xA9 therefore counts as one character.
bool starts_character(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

} // namespace

std::vector<std::string> wrap_text(std::string_view text, std::size_t columns) {
    std::vector<std::string> lines;
    // With zero columns the cut would fall at 0 and the loop would never shorten the text.
    columns = std::max<std::size_t>(columns, 1);
    for (;;) {
        // Where the character after the first columns ones begins.
        std::size_t end = 0;
        for (std::size_t seen = 0; end < text.size(); ++end)
            if (starts_character(text[end]) && seen++ == columns) break;
        if (end == text.size()) break;
        // The search includes the position end itself, so "abcd ef" at 4 columns keeps "abcd"
        // whole. A space at 0 is passed over, since cutting there makes no progress.
        const std::size_t space = text.rfind(' ', end);
        const std::size_t cut = space != std::string_view::npos && space > 0 ? space : end;
        std::string_view line = text.substr(0, cut);
        while (line.ends_with(' '))
            line.remove_suffix(1);
        lines.emplace_back(line);
        text.remove_prefix(cut);
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
    }
    // Empty text still gives one empty line, while blanks left after a cut add none.
    if (!text.empty() || lines.empty()) lines.emplace_back(text);
    return lines;
}

void OverlayState::start(int64_t now_ms) {
    std::lock_guard lock(mutex_);
    hint_until_ms_ = now_ms + HINT_MS;
    ++version_;
}

void OverlayState::show(std::string text, int64_t now_ms) {
    std::lock_guard lock(mutex_);
    std::erase_if(messages_, [now_ms](const Message& m) { return m.until_ms <= now_ms; });
    messages_.push_back({std::move(text), now_ms + MESSAGE_MS});
    if (messages_.size() > MAX_MESSAGES) messages_.erase(messages_.begin());
    ++version_;
}

void OverlayState::set_lamp(int slot, int drive, bool on) {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(lamps_.begin(), lamps_.end(), [&](const DriveLamp& lamp) {
        return lamp.slot == slot && lamp.drive == drive;
    });
    if (found == lamps_.end()) {
        lamps_.push_back({slot, drive, on});
        std::sort(lamps_.begin(), lamps_.end(), [](const DriveLamp& a, const DriveLamp& b) {
            return a.slot != b.slot ? a.slot < b.slot : a.drive < b.drive;
        });
    } else if (found->on == on) {
        // An unchanged lamp leaves the version alone, so repeated reports cause no redraw.
        return;
    } else {
        found->on = on;
    }
    ++version_;
}

void OverlayState::toggle_help() {
    std::lock_guard lock(mutex_);
    help_ = !help_;
    ++version_;
}

void OverlayState::close_help() {
    std::lock_guard lock(mutex_);
    if (!help_) return;
    help_ = false;
    ++version_;
}

OverlayView OverlayState::view(int64_t now_ms) const {
    std::lock_guard lock(mutex_);
    OverlayView view;
    for (const Message& m : messages_)
        if (m.until_ms > now_ms) view.messages.push_back(m.text);
    if (now_ms < hint_until_ms_) view.hint = std::string(START_HINT);
    view.lamps = lamps_;
    view.help = help_;
    return view;
}

uint64_t OverlayState::version() const {
    std::lock_guard lock(mutex_);
    return version_;
}

// Uses the same strict comparison as view(): a message shown at 1000 is visible at 4999 and gone
// at 5000.
std::optional<int64_t> OverlayState::next_expiry(int64_t now_ms) const {
    std::lock_guard lock(mutex_);
    std::optional<int64_t> next;
    auto consider = [&](int64_t until) {
        if (until > now_ms && (!next || until < *next)) next = until;
    };
    for (const Message& m : messages_)
        consider(m.until_ms);
    consider(hint_until_ms_);
    return next;
}

bool OverlayState::help_shown() const {
    std::lock_guard lock(mutex_);
    return help_;
}

} // namespace kelvaron
