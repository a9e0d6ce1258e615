// The desktop window that shows the frames the emulation thread scans out: at a 4:3 aspect,
// scaled to KELVARON_SCALE or to fit the screen (a whole multiple of 320 x 240), presented
// with vsync (and paced to the display's refresh where vsync is not available), by SDL's
// software renderer where OpenGL would be drawn on the processor; resizable,
// F11 switches fullscreen. A frame is uploaded at the adapter's size only when it is handed
// over (the emulation thread does so when what it is made of changes) and differs from the
// last (a blink phase may change nothing shown), and the renderer scales it by
// KELVARON_FILTER; nothing is presented again while neither the picture nor the overlay
// changes, so an idle screen costs next to nothing. The overlay and the disk picker are drawn
// over the picture here, never into the frame. Lives on the main thread.
#pragma once

#include "hosts/sdl/sdl_overlay.h"
#include "hosts/sdl/sdl_picker.h"
#include "hosts/sdl/sdl_text.h"
#include "platform/frame.h"

#include <SDL.h>
#include <optional>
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

    // What is drawn over the picture; either may be null. Set before open().
    void set_layers(SdlOverlay* overlay, SdlPicker* picker);

    // Window keys (F11 press and release), everything while the picker is open, the key that
    // closes the help, a click on a drive lamp (it opens the picker): true, the event was the
    // window's. Window events (exposure, resizing) are noted and passed on: false.
    bool handle_event(const SDL_Event& event);
    // Draws the frame and presents it; fresh: a frame handed over since the last call, else
    // the one shown last.
    void present(const Frame& frame, bool fresh);
    void set_title(const std::string& title);

  private:
    bool try_open();
    SDL_Renderer* create_renderer();
    int fitting_scale() const;
    void toggle_fullscreen();
    // Copies a fresh frame into the texture; false when it shows what the texture has.
    bool update_texture(const Frame& frame);
    SDL_Rect picture_rect() const;
    // The picture into rect by the filter: straight (smooth), or enlarged by the nearest
    // pixel to a whole multiple first (sharp, scanlines).
    void draw_picture(const SDL_Rect& rect);
    bool overlay_stale() const;
    void pace();

    const HostSettings& settings_;
    std::string error_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // The whole-multiple enlargement of the sharp filters, remade when its size changes.
    SDL_Texture* enlarged_ = nullptr;
    int enlarged_width_ = 0;
    int enlarged_height_ = 0;
    SdlText text_;
    SdlOverlay* overlay_ = nullptr;
    SdlPicker* picker_ = nullptr;
    uint64_t overlay_version_ = 0;
    std::optional<int64_t> overlay_expiry_;
    Frame shown_;
    bool needs_present_ = true;
    uint64_t last_present_ = 0;
    uint64_t frame_period_ = 0;
};

} // namespace kelvaron
