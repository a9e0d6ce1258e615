// Text drawn by the host over the picture, in the adapter's own code page 437 glyphs (8 x 16),
// from one texture of all 256 glyphs tinted per call. UTF-8 in; a character the code page
// lacks shows as '?'.
#pragma once

#include <SDL.h>
#include <string>
#include <string_view>

namespace kelvaron {

constexpr int GLYPH_WIDTH = 8;
constexpr int GLYPH_HEIGHT = 16;

// The code page 437 bytes of a UTF-8 text.
std::string utf8_to_cp437(std::string_view utf8);

class SdlText {
  public:
    SdlText() = default;
    ~SdlText();
    SdlText(const SdlText&) = delete;
    SdlText& operator=(const SdlText&) = delete;

    // Makes the glyph texture for the renderer (again after the renderer changes).
    bool create(SDL_Renderer* renderer);
    // Draws the text with its top left at (x, y), each glyph scale times its size.
    void draw(std::string_view utf8, int x, int y, int scale, SDL_Color colour);
    // A dark, half-transparent box behind text.
    void box(const SDL_Rect& rect, uint8_t alpha = 192);
    void fill(const SDL_Rect& rect, SDL_Color colour);

  private:
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* glyphs_ = nullptr;
};

} // namespace kelvaron
