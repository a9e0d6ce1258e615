/*
 * Turns UTF-8 text into code page 437 bytes and draws them as glyphs copied from a single texture.
 * SdlText::create builds that texture and stores the renderer, so it has to succeed before draw
 * shows anything, while box and fill use only the stored renderer. The glyphs are white, which
 * lets each draw call tint the same texture to its own colour.
 */
#include "hosts/sdl/sdl_text.h"

#include "platform/cp437.h"
#include "platform/font.h"

#include <array>
#include <vector>

namespace kelvaron {
namespace {

constexpr int ATLAS_COLUMNS = 16;

// Unicode back to code page 437, for the characters the messages use.
uint8_t cp437_byte(char32_t c) {
    // Printable ASCII has the same codes in both sets. The rest is searched for in the upper half
    // only, so a newline or other control character ends as '?'.
    if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
    for (int b = 0x80; b < 0x100; ++b)
        if (cp437_to_unicode(static_cast<uint8_t>(b)) == c) return static_cast<uint8_t>(b);
    return '?';
}

} // namespace

std::string utf8_to_cp437(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80    ? 1
                           : lead >= 0xF0 ? 4
                           : lead >= 0xE0 ? 3
                           : lead >= 0xC0 ? 2
                                          : 1;
        // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or
        // four bytes. For C3 A9 that gives 3, then 3 << 6 | 0x29 = 0xE9, an e with an acute
        // accent.
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        // The check against the size keeps a sequence cut off at the end from reading past the
        // text.
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        // A continuation byte without a lead was given length 1, so it yields one '?' and the loop
        // moves on.
        out += static_cast<char>(lead >= 0x80 && lead < 0xC0 ? '?' : cp437_byte(c));
        i += static_cast<std::size_t>(length);
    }
    return out;
}

SdlText::~SdlText() {
    if (glyphs_) SDL_DestroyTexture(glyphs_);
}

bool SdlText::create(SDL_Renderer* renderer) {
    if (glyphs_) SDL_DestroyTexture(glyphs_);
    renderer_ = renderer;
    constexpr int width = ATLAS_COLUMNS * GLYPH_WIDTH;
    constexpr int height = 256 / ATLAS_COLUMNS * GLYPH_HEIGHT;
    std::vector<uint32_t> pixels(width * height, 0);
    for (int g = 0; g < 256; ++g) {
        // Glyph 65 is in column 1, row 4, so its cell starts at (8, 64) in the 128 x 256 texture.
        // draw finds its source cell by the same arithmetic.
        const int left = g % ATLAS_COLUMNS * GLYPH_WIDTH;
        const int top = g / ATLAS_COLUMNS * GLYPH_HEIGHT;
        for (int row = 0; row < GLYPH_HEIGHT; ++row)
            for (int bit = 0; bit < GLYPH_WIDTH; ++bit)
                if (CP437_FONT[static_cast<std::size_t>(g)][static_cast<std::size_t>(row)] &
                    (0x80 >> bit))
                    pixels[static_cast<std::size_t>((top + row) * width + left + bit)] = 0xFFFFFFFF;
    }
    glyphs_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width,
                                height);
    if (!glyphs_) return false;
    SDL_UpdateTexture(glyphs_, nullptr, pixels.data(), width * static_cast<int>(sizeof(uint32_t)));
    // Blending makes the zero pixels around a glyph transparent, so the picture shows through.
    SDL_SetTextureBlendMode(glyphs_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(glyphs_, SDL_ScaleModeNearest);
    return true;
}

void SdlText::draw(std::string_view utf8, int x, int y, int scale, SDL_Color colour) {
    if (!glyphs_) return;
    SDL_SetTextureColorMod(glyphs_, colour.r, colour.g, colour.b);
    SDL_SetTextureAlphaMod(glyphs_, colour.a);
    const std::string bytes = utf8_to_cp437(utf8);
    SDL_Rect to{x, y, GLYPH_WIDTH * scale, GLYPH_HEIGHT * scale};
    for (const char c : bytes) {
        const auto g = static_cast<uint8_t>(c);
        const SDL_Rect from{g % ATLAS_COLUMNS * GLYPH_WIDTH, g / ATLAS_COLUMNS * GLYPH_HEIGHT,
                            GLYPH_WIDTH, GLYPH_HEIGHT};
        SDL_RenderCopy(renderer_, glyphs_, &from, &to);
        // Text runs on in one line; there is no wrapping or clipping here.
        to.x += to.w;
    }
}

void SdlText::box(const SDL_Rect& rect, uint8_t alpha) {
    fill(rect, {0, 0, 0, alpha});
}

void SdlText::fill(const SDL_Rect& rect, SDL_Color colour) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, colour.a);
    SDL_RenderFillRect(renderer_, &rect);
}

} // namespace kelvaron
