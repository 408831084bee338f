// stb_truetype draws the same font files in every build, so a text takes the same room in the browser as its
// measure says; sizes follow SDL_ttf's (the pixel size is the em), so layouts made for one suit the other.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/sdl/FontFace.h"

namespace cw::sdl {

namespace {

// The next code point; a broken sequence gives U+FFFD for one byte.
char32_t NextCodePoint(std::string_view s, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(s[at]);
  // `extra` counts the continuation bytes the lead byte promises, and the mask keeps the lead's
  // payload bits. A stray continuation byte (0x80 to 0xBF) or a lead from 0xF8 up falls to the
  // last branch.
  int extra = 0;
  char32_t cp = lead;
  if (lead >= 0xF0 && lead < 0xF8) {
    extra = 3;
    cp = lead & 0x07U;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    extra = 2;
    cp = lead & 0x0FU;
  } else if (lead >= 0xC0 && lead < 0xE0) {
    extra = 1;
    cp = lead & 0x1FU;
  } else if (lead >= 0x80) {
    ++at;
    return U'\xFFFD';
  }
  // The last byte of the sequence must lie inside the text: a lone 0xC3 at the end gives 0 + 1 >=
  // 1 and stops here. ASCII has `extra` 0 and passes.
  if (at + static_cast<std::size_t>(extra) >= s.size()) {
    ++at;
    return U'\xFFFD';
  }
  for (int i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    if ((next & 0xC0U) != 0x80U) {
      // Stepping over the lead alone lets the next call start at the byte that broke the sequence:
      // 0xC3 0x41 gives U+FFFD, then 'A'.
      ++at;
      return U'\xFFFD';
    }
    // Six payload bits per byte: 0xC3 0xA9 starts as 3, then (3 << 6) | 0x29 gives 0xE9.
    cp = (cp << 6U) | (next & 0x3FU);
  }
  at += static_cast<std::size_t>(extra) + 1;
  return cp;
}

using FontBytes = std::shared_ptr<const std::vector<unsigned char>>;

// One face at one pixel size. Width and Render must step the pen by the same kerning and advances,
// or the drawn text would outgrow the bitmap sized from its measure.
class StbFace final : public FontFace {
 public:
  StbFace(FontBytes bytes, const stbtt_fontinfo& info, int pixelSize) : bytes_(std::move(bytes)), info_(info) {
    scale_ = stbtt_ScaleForMappingEmToPixels(&info_, static_cast<float>(pixelSize));
    int ascent = 0;
    int descent = 0;
    int gap = 0;
    stbtt_GetFontVMetrics(&info_, &ascent, &descent, &gap);
    // The font's descent is negative below the baseline, hence the sign change. Each metric rounds
    // up by itself: 800, -200 and a gap of 90 at scale 0.016 give 13, 4 and a line skip of 18.
    ascent_ = static_cast<int>(std::ceil(static_cast<float>(ascent) * scale_));
    descent_ = static_cast<int>(std::ceil(static_cast<float>(-descent) * scale_));
    lineSkip_ = static_cast<int>(std::ceil(static_cast<float>(ascent - descent + gap) * scale_));
  }

  int Width(std::string_view line) override {
    float x = 0.0F;
    int previous = 0;
    for (std::size_t at = 0; at < line.size();) {
      const int glyph = Glyph(NextCodePoint(line, at));
      x += Advance(previous, glyph);
      previous = glyph;
    }
    // Rounded once, after the sum: three advances of 5.4 make 17 pixels, where rounding each would
    // make 18.
    return static_cast<int>(std::ceil(x));
  }

  int LineSkip() const override { return lineSkip_; }

  bool Render(std::string_view line, int& width, int& height, std::vector<unsigned char>& rgba) override {
    width = Width(line);
    height = ascent_ + descent_;
    // An empty line ends here, with `rgba` untouched.
    if (width <= 0 || height <= 0) return false;
    width += 2;  // a glyph's ink may pass its advance by a pixel on either side
    std::vector<unsigned char> coverage(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    std::vector<unsigned char> glyphInk;
    // The pen starts one pixel in, which splits the two extra pixels between both sides.
    float x = 1.0F;
    int previous = 0;
    for (std::size_t at = 0; at < line.size();) {
      const int glyph = Glyph(NextCodePoint(line, at));
      // Kerning shifts this glyph, so it comes before drawing; the advance comes after.
      if (previous != 0) x += static_cast<float>(stbtt_GetGlyphKernAdvance(&info_, previous, glyph)) * scale_;
      // The pen's fraction goes into the glyph's outline and its whole part into the column: 6.4
      // draws at column 6 with a shift of 0.4. The box and the bitmap must get the same shift to
      // agree in size.
      const float shift = x - std::floor(x);
      int x0 = 0;
      int y0 = 0;
      int x1 = 0;
      int y1 = 0;
      stbtt_GetGlyphBitmapBoxSubpixel(&info_, glyph, scale_, scale_, shift, 0.0F, &x0, &y0, &x1, &y1);
      const int w = x1 - x0;
      const int h = y1 - y0;
      if (w > 0 && h > 0) {
        glyphInk.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        stbtt_MakeGlyphBitmapSubpixel(&info_, glyphInk.data(), w, h, w, scale_, scale_, shift, 0.0F, glyph);
        const int left = static_cast<int>(std::floor(x)) + x0;
        // `y0` counts from the baseline and is negative above it: with an ascent of 13, -9 puts
        // the glyph's top in row 4.
        const int top = ascent_ + y0;
        for (int gy = 0; gy < h; ++gy) {
          const int y = top + gy;
          // Ink beyond the bitmap is cut off here, since a glyph may rise above the font's stated
          // ascent.
          if (y < 0 || y >= height) continue;
          for (int gx = 0; gx < w; ++gx) {
            const int px = left + gx;
            if (px < 0 || px >= width) continue;
            unsigned char& c =
                coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)];
            // Neighbouring glyphs may overlap, so their coverage adds up and stops at 255; 200 +
            // 100 would otherwise wrap to 44.
            c = static_cast<unsigned char>(
                std::min(255, c + glyphInk[static_cast<std::size_t>(gy) * static_cast<std::size_t>(w) +
                                           static_cast<std::size_t>(gx)]));
          }
        }
      }
      int advance = 0;
      int bearing = 0;
      stbtt_GetGlyphHMetrics(&info_, glyph, &advance, &bearing);
      x += static_cast<float>(advance) * scale_;
      previous = glyph;
    }
    // White throughout, with the coverage in alpha alone.
    rgba.assign(coverage.size() * 4, 255);
    for (std::size_t i = 0; i < coverage.size(); ++i) rgba[i * 4 + 3] = coverage[i];
    return true;
  }

 private:
  int Glyph(char32_t c) {
    if (auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
    // Gives 0, the font's missing glyph, for a character it lacks; that answer is kept too.
    const int glyph = stbtt_FindGlyphIndex(&info_, static_cast<int>(c));
    glyphs_.emplace(c, glyph);
    return glyph;
  }

  float Advance(int previous, int glyph) const {
    int advance = 0;
    int bearing = 0;
    stbtt_GetGlyphHMetrics(&info_, glyph, &advance, &bearing);
    // A `previous` of 0 is the line's start or a missing glyph, and neither kerns.
    const int kern = previous != 0 ? stbtt_GetGlyphKernAdvance(&info_, previous, glyph) : 0;
    return static_cast<float>(advance + kern) * scale_;
  }

  FontBytes bytes_;  // stb reads the file's bytes in place
  // Points into the buffer `bytes_` holds, so it stays valid only as long as that buffer does.
  stbtt_fontinfo info_;
  float scale_ = 1.0F;
  int ascent_ = 0;
  int descent_ = 0;
  int lineSkip_ = 0;
  std::map<char32_t, int> glyphs_;
};

class StbLibrary final : public FontLibrary {
 public:
  std::unique_ptr<FontFace> Open(const std::string& path, long face, int pixelSize, std::string& error) override {
    FontBytes bytes = Read(path, error);
    if (!bytes) return nullptr;
    const int offset = stbtt_GetFontOffsetForIndex(bytes->data(), static_cast<int>(face));
    stbtt_fontinfo info{};
    // A negative offset means the file has no such face, and must be caught before stb parses from
    // it.
    if (offset < 0 || stbtt_InitFont(&info, bytes->data(), offset) == 0) {
      error = face > 0 ? "no face " + std::to_string(face) + " in it" : "not a font file";
      return nullptr;
    }
    // The face shares ownership of the bytes, so it does not depend on the library's cache staying
    // alive.
    return std::make_unique<StbFace>(std::move(bytes), info, pixelSize);
  }

 private:
  // Each file is read once and shared by its faces and sizes (the CJK collection is large).
  FontBytes Read(const std::string& path, std::string& error) {
    if (auto it = files_.find(path); it != files_.end()) return it->second;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = "cannot read the file";
      return nullptr;
    }
    auto bytes = std::make_shared<std::vector<unsigned char>>(std::istreambuf_iterator<char>(in),
                                                              std::istreambuf_iterator<char>());
    // stb reads tables where the file says they are: one too short for its own header is refused here.
    if (bytes->size() < 12) {
      error = "not a font file";
      return nullptr;
    }
    // Only a file that was read and is long enough is kept; after a failure the next call reads
    // the path again.
    files_.emplace(path, bytes);
    return bytes;
  }

  std::map<std::string, FontBytes> files_;
};

}  // namespace

std::unique_ptr<FontLibrary> MakeStbFontLibrary() { return std::make_unique<StbLibrary>(); }

}  // namespace cw::sdl
