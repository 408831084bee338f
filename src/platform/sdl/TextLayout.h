#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Asset.h"
#include "platform/Log.h"
#include "platform/Ui.h"
#include "platform/sdl/FontFace.h"

namespace cw::sdl {

// TrueType faces by "path#face" asset and pixel size, opened on first use and
// kept. A font that cannot be opened is logged once and gives null; the text
// using it is then not drawn, never a crash.
class Fonts {
 public:
  // `defaultFont` serves elements whose font is unset ("path" or "path#face"); the build's library opens them.
  Fonts(Log& log, std::string defaultFont);
  Fonts(Log& log, std::string defaultFont, std::unique_ptr<FontLibrary> library);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // False (with a log line) when the TrueType library itself would not start.
  bool Ready() const { return library_ != nullptr; }
  FontFace* Get(const Asset& font, int pixelSize);
  FontFace* Get(const std::string& font, int pixelSize);

 private:
  Log& log_;
  std::string default_;
  std::unique_ptr<FontLibrary> library_;  // outlives the faces below
  std::map<std::pair<std::string, int>, std::unique_ptr<FontFace>> open_;
  std::set<std::string> failed_;
};

// A text laid out in its element: the pixel size chosen, the lines in order,
// and whether it fits the element's rectangle.
struct TextBlock {
  int pixelSize = 0;
  int lineHeight = 0;
  std::vector<std::string> lines;
  int width = 0;   // of the widest line, pixels
  int height = 0;  // of all lines
  bool fits = false;
};

// Lays `text` out in `element` at `scale` screen pixels per reference pixel:
// the element's font size first, then wrapped (where the element wraps) and
// shrunk step by step down to its minimum scale until it fits. Returns the
// smallest try when nothing fits, with `fits` false.
TextBlock LayOutText(Fonts& fonts, const UiElement& element, std::string_view text, float scale);
// The same in `box` (reference pixels) instead of the element's size: for the
// rectangle an element is actually placed in, as when it stretches.
TextBlock LayOutText(Fonts& fonts, const UiElement& element, std::string_view text, float scale, glm::vec2 box);

}  // namespace cw::sdl
