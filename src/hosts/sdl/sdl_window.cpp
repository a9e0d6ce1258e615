#include "hosts/sdl/sdl_window.h"

#include "hosts/common/host_settings.h"

#include <SDL_opengl.h>
#include <algorithm>
#include <array>
#include <string>

namespace kelvaron {
namespace {

// A driver named in SDL_VIDEODRIVER, as opposed to one SDL fell back to.
bool asked_for(const char* driver) {
    return driver != nullptr && *driver != '\0';
}

// The picture's 4:3 shape, in units of the 320 x 240 window of scale 1.
constexpr int BASE_WIDTH = 320;
constexpr int BASE_HEIGHT = 240;
constexpr int MAX_SCALE = 8;
// Share of the usable screen a fitted window may take.
constexpr int FIT_PERCENT = 90;
constexpr int DEFAULT_REFRESH_HZ = 60;

// What the GL drivers that rasterize on the processor call themselves.
constexpr std::array<const char*, 4> SOFTWARE_RASTERIZERS{"llvmpipe", "softpipe",
                                                          "Software Rasterizer", "SwiftShader"};

// Whether an OpenGL renderer draws on the processor; its context is current after creation.
bool draws_on_processor(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string(info.name).rfind("opengl", 0) != 0)
        return false;
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = get_string ? get_string(GL_RENDERER) : nullptr;
    if (name == nullptr) return false;
    const std::string gl_renderer(reinterpret_cast<const char*>(name));
    return std::any_of(
        SOFTWARE_RASTERIZERS.begin(), SOFTWARE_RASTERIZERS.end(),
        [&](const char* rasterizer) { return gl_renderer.find(rasterizer) != std::string::npos; });
}

} // namespace

SdlWindow::SdlWindow(const HostSettings& settings) : settings_(settings) {}

SdlWindow::~SdlWindow() {
    if (enlarged_) SDL_DestroyTexture(enlarged_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

// On failure the SDL error text is kept in error_. What try_open had already created stays in the
// members for the destructor to release.
bool SdlWindow::open() {
    const bool opened = try_open();
    if (!opened) error_ = SDL_GetError();
    return opened;
}

bool SdlWindow::try_open() {
    // Mesa's software rasterizer, the renderer where there is no GPU (virtual machines, CI),
    // starts a thread per core and wakes them all for every frame: for our small picture that
    // costs several times the drawing. One thread draws it; the user's own setting stays.
    SDL_setenv("LP_NUM_THREADS", "1", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Without a display SDL falls back to drivers that show nothing; only a user who asks
    // for one by name gets it.
    const std::string driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") && !asked_for(SDL_getenv("SDL_VIDEODRIVER"))) {
        SDL_SetError("no display found");
        return false;
    }
    const int scale = settings_.scale.value_or(fitting_scale());
    window_ = SDL_CreateWindow("Kelvaron", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               BASE_WIDTH * scale, BASE_HEIGHT * scale, SDL_WINDOW_RESIZABLE);
    if (!window_) return false;
    renderer_ = create_renderer();
    if (!renderer_) return false;
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 Frame::WIDTH, Frame::HEIGHT);
    if (!texture_) return false;
    // The overlay is a help, not a need: without its glyphs the picture still shows.
    text_.create(renderer_);
    SDL_UpdateTexture(texture_, nullptr, shown_.pixels.data(),
                      Frame::WIDTH * static_cast<int>(sizeof(uint32_t)));
    SDL_DisplayMode mode{};
    const int refresh = SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0
                            ? mode.refresh_rate
                            : DEFAULT_REFRESH_HZ;
    frame_period_ = SDL_GetPerformanceFrequency() / static_cast<uint64_t>(refresh);
    return true;
}

// Without a GPU, OpenGL is drawn by Mesa on the processor, and every frame costs it a
// shader run per window pixel and a copy to the display: several times what SDL's own
// software renderer takes to scale the picture into the window and hand it to the display
// (through shared memory on X11). There SDL's is used, unless the user has named a driver.
SDL_Renderer* SdlWindow::create_renderer() {
    SDL_Renderer* renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer || asked_for(SDL_GetHint(SDL_HINT_RENDER_DRIVER)) ||
        !draws_on_processor(renderer))
        return renderer;
    SDL_DestroyRenderer(renderer);
    // The window's pixels go to the display directly, not through another GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Renderer* software = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE))
        return software;
    return SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
}

// Takes the largest whole scale that fits both ways. A usable area of 1920 x 1080 gives 1728 / 320
// = 5 and 972 / 240 = 4, so the scale is 4 and the window 1280 x 960.
int SdlWindow::fitting_scale() const {
    SDL_Rect bounds{};
    if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return 2;
    const int by_width = bounds.w * FIT_PERCENT / 100 / BASE_WIDTH;
    const int by_height = bounds.h * FIT_PERCENT / 100 / BASE_HEIGHT;
    return std::clamp(std::min(by_width, by_height), 1, MAX_SCALE);
}

// The window does not own the two layers, so they must outlive its use of them. Either may be
// null, and is then left out.
void SdlWindow::set_layers(SdlOverlay* overlay, SdlPicker* picker) {
    overlay_ = overlay;
    picker_ = picker;
}

// Returns true when the event was used up here. The order matters: an open picker or help screen
// gets a key before the fullscreen test sees it.
bool SdlWindow::handle_event(const SDL_Event& event) {
    // A resized or uncovered window needs drawing even if the frame is the same. The event still
    // goes on to the tests below.
    if (event.type == SDL_WINDOWEVENT) needs_present_ = true;
    if (picker_ && picker_->handle_event(event)) {
        needs_present_ = true;
        return true;
    }
    // Whichever key is pressed closes the help and is used up, so F11 pressed then does not also
    // switch to fullscreen.
    if (overlay_ && event.type == SDL_KEYDOWN && overlay_->state().help_shown()) {
        overlay_->state().close_help();
        return true;
    }
    if (overlay_ && picker_ && event.type == SDL_MOUSEBUTTONDOWN) {
        // Window points, as the renderer's output may be larger on a high-density screen.
        int width = 0, height = 0, out_width = 0, out_height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        SDL_GetRendererOutputSize(renderer_, &out_width, &out_height);
        // In a window 640 points wide with an output of 1280 pixels, a click at 100 becomes 200,
        // the scale picture_rect and the drawing use.
        const int x = width > 0 ? event.button.x * out_width / width : event.button.x;
        const int y = height > 0 ? event.button.y * out_height / height : event.button.y;
        if (const auto lamp = overlay_->lamp_at(x, y)) {
            picker_->open(lamp->second);
            needs_present_ = true;
            return true;
        }
    }
    if ((event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) ||
        event.key.keysym.scancode != SDL_SCANCODE_F11)
        return false;
    // Key repeats are ignored so that holding F11 does not flip back and forth. The repeats and
    // the release still count as used.
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0) toggle_fullscreen();
    return true;
}

void SdlWindow::toggle_fullscreen() {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    needs_present_ = true;
}

// The largest centred 4:3 rectangle in the renderer's output. At 1920 x 1080 the width is cut to
// 1440 with 240 pixels free on each side; at 800 x 900 the height is cut to 600 with 150 above and
// below.
SDL_Rect SdlWindow::picture_rect() const {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    SDL_Rect rect{0, 0, width, height};
    if (width * 3 > height * 4)
        rect.w = height * 4 / 3;
    else
        rect.h = width * 3 / 4;
    rect.x = (width - rect.w) / 2;
    rect.y = (height - rect.h) / 2;
    return rect;
}

void SdlWindow::set_title(const std::string& title) {
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

void SdlWindow::draw_picture(const SDL_Rect& rect) {
    const bool sharp = settings_.filter != PictureFilter::smooth &&
                       SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
    const int across = std::max(1, rect.w / Frame::WIDTH);
    const int down = std::max(1, rect.h / Frame::HEIGHT);
    // At a single row and column per pixel the enlarged copy would be the picture itself: one
    // smooth pass from the picture does the same with one pass less, a third of the cost of a
    // frame on a renderer without a GPU.
    const bool one_to_one =
        across == 1 && down == 1 && settings_.filter != PictureFilter::scanlines;
    if (!sharp || one_to_one) {
        SDL_SetTextureScaleMode(texture_, sharp || settings_.filter == PictureFilter::smooth
                                              ? SDL_ScaleModeLinear
                                              : SDL_ScaleModeNearest);
        SDL_RenderCopy(renderer_, texture_, nullptr, &rect);
        return;
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    const int width = Frame::WIDTH * across;
    const int height = Frame::HEIGHT * down;
    if (!enlarged_ || enlarged_width_ != width || enlarged_height_ != height) {
        if (enlarged_) SDL_DestroyTexture(enlarged_);
        enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                      width, height);
        enlarged_width_ = width;
        enlarged_height_ = height;
        if (!enlarged_) {
            SDL_RenderCopy(renderer_, texture_, nullptr, &rect);
            return;
        }
        SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
    }
    SDL_SetRenderTarget(renderer_, enlarged_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    if (settings_.filter == PictureFilter::scanlines) {
        // The lower half of every source line's rows darkened; at a single row, every other.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 110);
        const int dark = down >= 2 ? down / 2 : 1;
        const int step = down >= 2 ? down : 2;
        for (int y = step - dark; y < height; y += step) {
            const SDL_Rect line{0, y, width, dark};
            SDL_RenderFillRect(renderer_, &line);
        }
    }
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, enlarged_, nullptr, &rect);
}

bool SdlWindow::overlay_stale() const {
    if (!overlay_) return false;
    if (overlay_->state().version() != overlay_version_) return true;
    // The overlay can also change by time alone, as when something in it expires without a new
    // version.
    return overlay_expiry_ && static_cast<int64_t>(SDL_GetTicks64()) >= *overlay_expiry_;
}

bool SdlWindow::update_texture(const Frame& frame) {
    // Returning false leaves the texture alone and lets present skip drawing altogether.
    if (frame.pixels == shown_.pixels) return false;
    shown_.pixels = frame.pixels;
    SDL_UpdateTexture(texture_, nullptr, shown_.pixels.data(),
                      Frame::WIDTH * static_cast<int>(sizeof(uint32_t)));
    return true;
}

void SdlWindow::present(const Frame& frame, bool fresh) {
    const bool changed = fresh && update_texture(frame);
    if (!changed && !needs_present_ && !overlay_stale()) {
        pace();
        return;
    }
    needs_present_ = false;
    const SDL_Rect rect = picture_rect();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    draw_picture(rect);
    if (overlay_) {
        const auto now = static_cast<int64_t>(SDL_GetTicks64());
        overlay_version_ = overlay_->state().version();
        overlay_expiry_ = overlay_->state().next_expiry(now);
        overlay_->draw(text_, rect, now);
    }
    if (picker_) picker_->draw(text_, rect);
    SDL_RenderPresent(renderer_);
    pace();
}

// With vsync the present has already waited for the refresh; without it (a virtual display,
// a driver that ignores it) this keeps the loop from spinning.
void SdlWindow::pace() {
    const uint64_t now = SDL_GetPerformanceCounter();
    const uint64_t due = last_present_ + frame_period_;
    // Zero means nothing has been paced yet, so the first call does not wait.
    if (last_present_ != 0 && now < due) {
        // Rounded down to whole milliseconds: with 12.6 ms left it sleeps 12, and with less than 1
        // ms not at all.
        const uint64_t wait_ms = (due - now) * 1000 / SDL_GetPerformanceFrequency();
        if (wait_ms > 0) SDL_Delay(static_cast<uint32_t>(wait_ms));
    }
    // Read again after the sleep, so the next period counts from the actual time and a late frame
    // is not followed by a hurried one.
    last_present_ = SDL_GetPerformanceCounter();
}

} // namespace kelvaron
