// The browser draws text with stb_truetype over the same Noto files: a text must take the room there that it
// takes on the desktop, or a layout that fits one would overflow the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/sdl/FontFace.h"
#include "platform/sdl/TextLayout.h"
#include "presentation/LocalizationManager.h"

namespace cw::sdl {
namespace {

TEST(StbFontTest, MeasuresAsTheDesktopLibraryDoesInEveryScript) {
  const std::string latin = FindFont("", "NotoSans-Regular.ttf");
  const std::string cjk = FindFont("", "NotoSansCJK-Regular.ttc");
  // The "#" suffix picks a face inside the collection file, so each text is measured with the face
  // meant for its script.
  struct Case {
    std::string font;
    const char* text;
  };
  const Case cases[] = {
      {latin, "Skip turn"},     {latin, "Waffen & Rüstung: 1250"},  {latin, "Пропустить ход"},
      {cjk + "#2", "跳过回合"}, {cjk + "#0", "ターンをスキップ。"}, {cjk + "#1", "턴 건너뛰기"},
  };
  Log log;
  log.SetStderrLevel(static_cast<int>(LogLevel::Error) + 1);
  Fonts desktop(log, latin);
  // Same log and same default font as the desktop set. Only the library passed in differs, so a
  // difference in the results comes from there.
  Fonts browser(log, latin, MakeStbFontLibrary());
  ASSERT_TRUE(desktop.Ready());
  for (const Case& c : cases) {
    for (const int size : {14, 24, 48}) {
      SCOPED_TRACE(c.font + " " + c.text + " at " + std::to_string(size));
      FontFace* ttf = desktop.Get(c.font, size);
      FontFace* stb = browser.Get(c.font, size);
      ASSERT_NE(ttf, nullptr);
      ASSERT_NE(stb, nullptr);
      const int expected = ttf->Width(c.text);
      // Without this, two libraries that both measured nothing would agree and pass.
      ASSERT_GT(expected, 0);
      // The fixed part allows for rounding at small sizes and the share for long texts: a desktop
      // width of 100 lets the other be up to 6 pixels off.
      EXPECT_NEAR(stb->Width(c.text), expected, 2 + expected * 0.04);
      EXPECT_NEAR(stb->LineSkip(), ttf->LineSkip(), 1 + ttf->LineSkip() * 0.08);
      int w = 0;
      int h = 0;
      std::vector<unsigned char> rgba;
      ASSERT_TRUE(stb->Render(c.text, w, h, rgba));
      ASSERT_EQ(rgba.size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
      // The picture may be wider than the measured text but not narrower, or the last glyph would
      // be cut.
      EXPECT_GE(w, stb->Width(c.text));
      // Ink, not boxes: a good part of the glyphs' pixels are covered, and none outside the line.
      std::size_t inked = 0;
      // Starts at byte 3 and steps by 4 to read only the alpha of each pixel, counting those more
      // than half covered. A 100 by 30 picture must have over 75 and under 1500 of them: blank
      // output fails the first bound, solid boxes the second.
      for (std::size_t i = 3; i < rgba.size(); i += 4) inked += rgba[i] > 128 ? 1 : 0;
      EXPECT_GT(inked, static_cast<std::size_t>(w * h) / 40);
      EXPECT_LT(inked, static_cast<std::size_t>(w * h) / 2);
    }
  }
}

TEST(StbFontTest, WhatCannotBeOpenedIsReportedOnceAndDrawsNothing) {
  const std::string cjk = FindFont("", "NotoSansCJK-Regular.ttc");
  const std::string notAFont = std::string(CW_SOURCE_DIR) + "/data/strings.csv";
  const std::pair<std::string, std::string> cases[] = {
      {"/nonexistent/NoSuchFont.ttf", "text: cannot open font /nonexistent/NoSuchFont.ttf (cannot read the file)"},
      {cjk + "#40", "text: cannot open font " + cjk + " (no face 40 in it)"},
      {notAFont, "text: cannot open font " + notAFont + " (not a font file)"},
  };
  for (const auto& [font, line] : cases) {
    // A new log for each case, so the count below starts from zero.
    Log log;
    log.SetStderrLevel(static_cast<int>(LogLevel::Error) + 1);
    Fonts fonts(log, font, MakeStbFontLibrary());
    UiElement element;
    element.wrap = true;
    // The element names no font, so the layout falls back on the one given to Fonts. Asking three
    // times shows that a failed opening is remembered and not logged again.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(LayOutText(fonts, element, "Skip turn", 1.0F).lines.empty()) << font;
    EXPECT_EQ(log.Count(line), 1U) << font;
  }
}

}  // namespace
}  // namespace cw::sdl
