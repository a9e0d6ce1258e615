// The desktop window that shows the frames the emulation thread scans out: at a 4:3 aspect,
// scaled to KELVARON_SCALE or to fit the screen, presented with vsync (and paced to the
// display's refresh where vsync is not available); resizable, F11 switches fullscreen. An
// unchanged picture is not presented again, so an idle screen costs next to nothing. Lives on
// the main thread.
#pragma once

#include "platform/frame.h"

#include <SDL.h>
#include <string>

namespace kelvaron {

struct HostSettings;

class SdlWindow {
  public:
    explicit SdlWindow(const HostSettings& settings);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // False, with SDL's reason in error(), when no window can be opened.
    bool open();
    bool is_open() const { return window_ != nullptr; }
    const std::string& error() const { return error_; }

    // Window keys (F11 press and release): true, the event was the window's. Window events
    // (exposure, resizing) are noted and passed on: false.
    bool handle_event(const SDL_Event& event);
    // Draws the frame and presents it.
    void present(const Frame& frame);
    void set_title(const std::string& title);

  private:
    bool try_open();
    int fitting_scale() const;
    void toggle_fullscreen();
    // Copies a changed frame into the texture; false when the texture keeps the last one.
    bool update_texture(const Frame& frame);
    SDL_Rect picture_rect() const;
    void pace();

    const HostSettings& settings_;
    std::string error_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    Frame shown_;
    bool needs_present_ = true;
    uint64_t last_present_ = 0;
    uint64_t frame_period_ = 0;
};

} // namespace kelvaron
