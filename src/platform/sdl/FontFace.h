#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"

namespace cw::sdl {

// One face of a font at one pixel size: all that laying a text out and drawing it ask of a font library.
class FontFace {
 public:
  virtual ~FontFace() = default;
  // How far the line advances, in pixels (0 for an empty line).
  virtual int Width(std::string_view line) = 0;
  // From one baseline to the next, in pixels.
  virtual int LineSkip() const = 0;
  // The line in white with its coverage as alpha: `width` × `height` RGBA pixels, rows from the top.
  // False when there is nothing to draw (an empty line) or the library fails.
  virtual bool Render(std::string_view line, int& width, int& height, std::vector<unsigned char>& rgba) = 0;
};

// Opens the faces of font files ("face" indexes a collection).
class FontLibrary {
 public:
  virtual ~FontLibrary() = default;
  // Null, with the reason in `error`, when the file cannot be read as a font.
  virtual std::unique_ptr<FontFace> Open(const std::string& path, long face, int pixelSize, std::string& error) = 0;
};

// The build's font library: SDL_ttf in the desktop window, stb_truetype in the browser.
// Null (with a log line) when it would not start.
std::unique_ptr<FontLibrary> MakeFontLibrary(Log& log);
// stb_truetype over the same files, in every build.
std::unique_ptr<FontLibrary> MakeStbFontLibrary();

}  // namespace cw::sdl
