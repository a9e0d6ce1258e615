// The desktop window that shows the adapter's picture. Lives on the main thread.
#pragma once

#include <SDL.h>
#include <string>

namespace kelvaron {

class Adapter;
struct HostSettings;

class SdlWindow {
  public:
    explicit SdlWindow(const HostSettings& settings);
    ~SdlWindow();

    // False, with SDL's reason in error(), when no window can be opened.
    bool open();
    bool is_open() const { return window_ != nullptr; }
    const std::string& error() const { return error_; }

    // Window events (resize, fullscreen key); true when the event was the window's.
    bool handle_event(const SDL_Event& event);
    // Draws the adapter's current picture and presents it.
    void present(Adapter& adapter);

  private:
    bool try_open();

    const HostSettings& settings_;
    std::string error_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

} // namespace kelvaron
