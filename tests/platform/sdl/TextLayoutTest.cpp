#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "platform/sdl/TextLayout.h"
#include "presentation/LocalizationManager.h"

namespace cw::sdl {
namespace {

std::string WithoutSpaces(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c)) == 0) kept += c;
  }
  return kept;
}

TEST(TextLayoutTest, TextsFitTheirBoxWrappingAndShrinkingAsTheElementAllows) {
  const std::string latin = FindFont("", "NotoSans-Regular.ttf");
  const std::string chinese = FindFont("", "NotoSansCJK-Regular.ttc") + "#2";
  struct Case {
    const char* what;
    std::string font;
    const char* text;
    glm::vec2 box;
    bool wrap;
    float scale;
    bool fits;
    int minLines, maxLines;
    int minPixels, maxPixels;
  };
  const Case cases[] = {
      {"a short word", latin, "Close", {200, 40}, false, 1.0F, true, 1, 1, 24, 24},
      {"a short word on a larger screen", latin, "Close", {200, 40}, false, 2.0F, true, 1, 1, 48, 48},
      {"a sentence in a narrow box wraps at full size",
       latin,
       "The ghost has woken up! It flies through walls towards the nearest hero.",
       {160, 300},
       true,
       1.0F,
       true,
       3,
       9,
       24,
       24},
      {"explicit line breaks are kept", latin, "Paused\nPress Escape", {300, 80}, false, 1.0F, true, 2, 2, 24, 24},
      {"a one-line label too wide shrinks",
       latin,
       "Continue the expedition",
       {230, 40},
       false,
       1.0F,
       true,
       1,
       1,
       14,
       23},
      {"too long even at the smallest size",
       latin,
       "This label is far too long for a button of this width",
       {200, 40},
       false,
       1.0F,
       false,
       1,
       1,
       14,
       14},
      {"Chinese wraps between characters",
       chinese,
       "幽灵醒了！它会穿墙飞向最近的英雄。",
       {130, 300},
       true,
       1.0F,
       true,
       2,
       9,
       24,
       24},
  };
  Log log;
  log.SetStderrLevel(static_cast<int>(LogLevel::Error) + 1);
  Fonts fonts(log, latin);
  ASSERT_TRUE(fonts.Ready());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiElement element;
    element.font = Asset(c.font);
    element.size = c.box;
    element.wrap = c.wrap;
    const TextBlock block = LayOutText(fonts, element, c.text, c.scale);
    EXPECT_EQ(block.fits, c.fits);
    EXPECT_GE(static_cast<int>(block.lines.size()), c.minLines);
    EXPECT_LE(static_cast<int>(block.lines.size()), c.maxLines);
    EXPECT_GE(block.pixelSize, c.minPixels);
    EXPECT_LE(block.pixelSize, c.maxPixels);
    std::string joined;
    for (const std::string& line : block.lines) joined += line;
    EXPECT_EQ(WithoutSpaces(joined), WithoutSpaces(c.text)) << "every character on some line, none cut";
    if (!c.fits) continue;
    // Measured afresh, every line lies inside the box, and so do all of them together.
    FontFace* font = fonts.Get(c.font, block.pixelSize);
    ASSERT_NE(font, nullptr);
    for (const std::string& line : block.lines) {
      EXPECT_LE(static_cast<float>(font->Width(line)), c.box.x * c.scale) << line;
      EXPECT_NE(line.rfind("！", 0), 0U) << "a closing mark never starts a line: " << line;
      EXPECT_NE(line.rfind("。", 0), 0U) << "a closing mark never starts a line: " << line;
    }
    EXPECT_LE(static_cast<float>(font->LineSkip() * static_cast<int>(block.lines.size())), c.box.y * c.scale);
  }
}

TEST(TextLayoutTest, AMissingFontIsReportedOnceAndItsTextsAreNotDrawn) {
  Log log;
  log.SetStderrLevel(static_cast<int>(LogLevel::Error) + 1);
  Fonts fonts(log, "/nonexistent/NoSuchFont.ttf");
  UiElement element;
  element.wrap = true;
  for (int i = 0; i < 3; ++i) {
    const TextBlock block = LayOutText(fonts, element, "Skip turn", 1.0F);
    EXPECT_FALSE(block.fits);
    EXPECT_TRUE(block.lines.empty());
  }
  EXPECT_EQ(log.Count("text: cannot open font /nonexistent/NoSuchFont.ttf"), 1U);
  EXPECT_TRUE(LayOutText(fonts, element, "", 1.0F).fits) << "nothing to draw always fits";
}

}  // namespace
}  // namespace cw::sdl
