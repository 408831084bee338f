#include "platform/sdl/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/sdl/LineBreak.h"

namespace cw::sdl {

namespace {

// Each try is this much of the font size below the one before.
constexpr float kShrinkStep = 0.05F;

// "path#3" names face 3 of a collection; a path without a numeric suffix is face 0.
std::pair<std::string, long> SplitFace(const std::string& font) {
  const std::size_t hash = font.rfind('#');
  if (hash == std::string::npos || hash + 1 == font.size()) return {font, 0};
  long face = 0;
  for (std::size_t i = hash + 1; i < font.size(); ++i) {
    if (font[i] < '0' || font[i] > '9') return {font, 0};
    face = face * 10 + (font[i] - '0');
  }
  return {font.substr(0, hash), face};
}

// The unbreakable runs of a paragraph, each with the spaces after it; a line
// may end after any run, and the spaces where it ends are dropped.
struct Run {
  std::string word;
  std::string gap;
};

std::vector<Run> Runs(std::string_view paragraph) {
  std::vector<std::size_t> starts = LineBreakOpportunities(paragraph);
  starts.insert(starts.begin(), 0);
  starts.push_back(paragraph.size());
  std::vector<Run> runs;
  for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
    const std::string_view piece = paragraph.substr(starts[k], starts[k + 1] - starts[k]);
    // The spaces at its end are where a line may end.
    std::size_t wordEnd = 0;
    for (std::size_t at = 0; at < piece.size();) {
      const DecodedChar c = DecodeUtf8(piece, at);
      at += c.length;
      if (!IsBreakingSpace(c.code)) wordEnd = at;
    }
    runs.push_back({std::string(piece.substr(0, wordEnd)), std::string(piece.substr(wordEnd))});
  }
  if (runs.empty()) runs.emplace_back();
  return runs;
}

std::vector<std::string_view> Paragraphs(std::string_view text) {
  std::vector<std::string_view> paragraphs;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    std::string_view part = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!part.empty() && part.back() == '\r') part.remove_suffix(1);
    paragraphs.push_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return paragraphs;
}

int Width(FontFace* font, const std::string& line) { return line.empty() ? 0 : font->Width(line); }

// Greedy filling: each line takes as many runs as stay within `maxWidth`; a
// run wider than that alone gets a line of its own (and does not fit).
void Wrap(FontFace* font, std::string_view paragraph, float maxWidth, std::vector<std::string>& lines) {
  std::string line;
  std::string gap;
  bool started = false;
  for (Run& run : Runs(paragraph)) {
    if (!started) {
      line = std::move(run.word);
      gap = std::move(run.gap);
      started = true;
      continue;
    }
    std::string candidate = line + gap + run.word;
    if (static_cast<float>(Width(font, candidate)) <= maxWidth) {
      line = std::move(candidate);
    } else {
      lines.push_back(std::move(line));
      line = std::move(run.word);
    }
    gap = std::move(run.gap);
  }
  lines.push_back(std::move(line));
}

TextBlock Try(FontFace* font, int pixelSize, const std::vector<std::string_view>& paragraphs, bool wrap,
              glm::vec2 box) {
  TextBlock block;
  block.pixelSize = pixelSize;
  block.lineHeight = font->LineSkip();
  for (std::string_view paragraph : paragraphs) {
    if (wrap) {
      Wrap(font, paragraph, box.x, block.lines);
    } else {
      block.lines.emplace_back(paragraph);
    }
  }
  for (const std::string& line : block.lines) block.width = std::max(block.width, Width(font, line));
  block.height = block.lineHeight * static_cast<int>(block.lines.size());
  block.fits = static_cast<float>(block.width) <= box.x && static_cast<float>(block.height) <= box.y;
  return block;
}

}  // namespace

Fonts::Fonts(Log& log, std::string defaultFont) : Fonts(log, std::move(defaultFont), MakeFontLibrary(log)) {}

Fonts::Fonts(Log& log, std::string defaultFont, std::unique_ptr<FontLibrary> library)
    : log_(log), default_(std::move(defaultFont)), library_(std::move(library)) {}

Fonts::~Fonts() = default;

FontFace* Fonts::Get(const Asset& font, int pixelSize) { return Get(font.IsSet() ? font.Name() : default_, pixelSize); }

FontFace* Fonts::Get(const std::string& font, int pixelSize) {
  if (!library_) return nullptr;
  const std::string& name = font.empty() ? default_ : font;
  pixelSize = std::max(pixelSize, 1);
  if (auto it = open_.find({name, pixelSize}); it != open_.end()) return it->second.get();
  if (failed_.count(name) > 0) return nullptr;
  // One face per pixel size: hinted metrics differ between sizes, and a shared
  // face resized on each call would throw its glyph cache away every time.
  const auto [path, face] = SplitFace(name);
  std::string error;
  std::unique_ptr<FontFace> opened = library_->Open(path, face, pixelSize, error);
  if (!opened) {
    failed_.insert(name);
    log_.Error("text: cannot open font " + (path.empty() ? std::string("(none given)") : path) + " (" + error +
               "); its texts are not drawn");
    return nullptr;
  }
  return open_.emplace(std::make_pair(name, pixelSize), std::move(opened)).first->second.get();
}

TextBlock LayOutText(Fonts& fonts, const UiElement& element, std::string_view text, float scale) {
  return LayOutText(fonts, element, text, scale, element.size);
}

TextBlock LayOutText(Fonts& fonts, const UiElement& element, std::string_view text, float scale,
                     glm::vec2 referenceBox) {
  const float fullSize = element.fontSize * scale;
  const glm::vec2 box = referenceBox * scale;
  TextBlock block;
  block.pixelSize = std::max(static_cast<int>(std::lround(fullSize)), 1);
  if (text.empty()) {
    block.fits = true;
    return block;
  }
  const std::vector<std::string_view> paragraphs = Paragraphs(text);
  const float minScale = std::clamp(element.minFontScale, 0.05F, 1.0F);
  int tried = 0;
  for (int step = 0;; ++step) {
    const float factor = std::max(1.0F - kShrinkStep * static_cast<float>(step), minScale);
    const int pixelSize = std::max(static_cast<int>(std::lround(fullSize * factor)), 1);
    if (pixelSize != tried) {
      tried = pixelSize;
      FontFace* font = fonts.Get(element.font, pixelSize);
      if (font == nullptr) {
        block.pixelSize = pixelSize;
        return block;  // logged by Fonts; nothing to draw with
      }
      block = Try(font, pixelSize, paragraphs, element.wrap, box);
      if (block.fits) return block;
    }
    if (factor <= minScale) return block;
  }
}

}  // namespace cw::sdl
