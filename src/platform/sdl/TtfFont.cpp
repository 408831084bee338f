/*
 * Measures text and draws it into RGBA pixel buffers through SDL_ttf. MakeFontLibrary starts
 * SDL_ttf and returns a library whose destructor stops it again; Open on that library yields
 * faces, each owning one open font at one pixel size. Faces have to be destroyed before the
 * library, because closing a font needs SDL_ttf still running.
 */
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>

#include "platform/sdl/FontFace.h"

namespace cw::sdl {

namespace {

class TtfFace final : public FontFace {
 public:
  explicit TtfFace(TTF_Font* font) : font_(font) {}
  ~TtfFace() override { TTF_CloseFont(font_); }
  TtfFace(const TtfFace&) = delete;
  TtfFace& operator=(const TtfFace&) = delete;

  int Width(std::string_view line) override {
    if (line.empty()) return 0;
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(font_, std::string(line).c_str(), &w, &h) != 0) return 0;
    return w;
  }

  int LineSkip() const override { return TTF_FontLineSkip(font_); }

  bool Render(std::string_view line, int& width, int& height, std::vector<unsigned char>& rgba) override {
    // The glyphs are drawn white so the painter can tint them to any colour; the alpha carries
    // their shape. When drawing or conversion fails, the out parameters stay untouched.
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font_, std::string(line).c_str(), SDL_Color{255, 255, 255, 255});
    SDL_Surface* converted =
        rendered != nullptr ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
    if (rendered != nullptr) SDL_FreeSurface(rendered);
    if (converted == nullptr) return false;
    width = converted->w;
    height = converted->h;
    // SDL may pad its rows, so pitch can exceed width * 4. Copying row by row drops the padding: a
    // picture 3 wide takes 12 bytes a row in rgba, whatever the pitch.
    const auto row = static_cast<std::size_t>(width) * 4;
    rgba.resize(row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      std::memcpy(
          &rgba[row * static_cast<std::size_t>(y)],
          static_cast<const unsigned char*>(converted->pixels) + static_cast<std::ptrdiff_t>(y) * converted->pitch,
          row);
    }
    SDL_FreeSurface(converted);
    return true;
  }

 private:
  TTF_Font* font_;
};

class TtfLibrary final : public FontLibrary {
 public:
  ~TtfLibrary() override { TTF_Quit(); }  // the library counts its starts
  std::unique_ptr<FontFace> Open(const std::string& path, long face, int pixelSize, std::string& error) override {
    TTF_Font* font = TTF_OpenFontIndex(path.c_str(), pixelSize, face);
    if (font == nullptr) {
      error = TTF_GetError();
      return nullptr;
    }
    return std::make_unique<TtfFace>(font);
  }
};

}  // namespace

std::unique_ptr<FontLibrary> MakeFontLibrary(Log& log) {
  if (TTF_Init() != 0) {
    log.Error(std::string("text: the TrueType library would not start (") + TTF_GetError() + "); no text is drawn");
    return nullptr;
  }
  return std::make_unique<TtfLibrary>();
}

}  // namespace cw::sdl
