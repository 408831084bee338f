/*
 * Checks how LayOutText turns a text, an element's box and a scale into lines at a pixel size. The
 * first test runs hand-picked cases and measures the resulting lines again with the font at the
 * size the layout chose. The second sweeps many texts over many widths and looks at the characters
 * on both sides of each line break. Both join the lines again and compare them with the source,
 * ignoring spaces, so that lost characters are noticed. The last covers a font that cannot be
 * opened.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sdl/LineBreak.h"
#include "platform/sdl/TextLayout.h"
#include "presentation/CsvTable.h"
#include "presentation/LocalizationManager.h"

namespace cw::sdl {
namespace {

// A wrapped line may drop the space or line break it was split at, so texts are compared without
// them: "Paused\nPress Escape" becomes "PausedPressEscape". The cast matters because isspace is
// undefined for negative values, which bytes of UTF-8 text can be where char is signed.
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
  // The line and pixel limits are inclusive ranges, since the exact wrapping and shrinking depend
  // on the font's widths. Equal limits demand one exact result. The box is given before scaling:
  // at scale 2, a 200 by 40 box offers 400 by 80 pixels and "Close" is expected at 48 pixels, not
  // 24.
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
    // Runs for the case that does not fit as well: a text too long at the smallest size must still
    // come back whole.
    std::string joined;
    for (const std::string& line : block.lines) joined += line;
    EXPECT_EQ(WithoutSpaces(joined), WithoutSpaces(c.text)) << "every character on some line, none cut";
    // The checks below demand that the lines lie inside the box, which a text reported as not
    // fitting cannot meet.
    if (!c.fits) continue;
    // Measured afresh, every line lies inside the box, and so do all of them together.
    FontFace* font = fonts.Get(c.font, block.pixelSize);
    ASSERT_NE(font, nullptr);
    for (const std::string& line : block.lines) {
      EXPECT_LE(static_cast<float>(font->Width(line)), c.box.x * c.scale) << line;
      // Searching backwards from position 0 can only match at the very start, so a result of 0
      // means the line begins with the mark.
      EXPECT_NE(line.rfind("！", 0), 0U) << "a closing mark never starts a line: " << line;
      EXPECT_NE(line.rfind("。", 0), 0U) << "a closing mark never starts a line: " << line;
    }
    EXPECT_LE(static_cast<float>(font->LineSkip() * static_cast<int>(block.lines.size())), c.box.y * c.scale);
  }
}

// The marks tested below take several bytes in UTF-8, so the first or last byte of a line would
// not identify them. Decoding gives one element for each code point. The loop relies on DecodeUtf8
// giving a length of at least one, or it would not end.
std::u32string Decoded(std::string_view text) {
  std::u32string decoded;
  for (std::size_t at = 0; at < text.size();) {
    const DecodedChar c = DecodeUtf8(text, at);
    decoded += c.code;
    at += c.length;
  }
  return decoded;
}

// Every Chinese and Japanese text of the game, and probes of the marks no text uses yet, wrapped
// at every width from a few characters up: no line starts with a mark that closes or follows,
// none ends with one that opens, a range "1～3" is never split, and nothing is lost.
TEST(TextLayoutTest, NarrowLinesNeverStartOrEndWithTheWrongMark) {
  const std::string cjk = FindFont("", "NotoSansCJK-Regular.ttc");
  struct Case {
    std::string font;
    std::string text;
  };
  // Probes for the rules. The French one has spaces before "!" and "?" and inside the guillemets,
  // where an ordinary break at a space would leave a mark on the wrong line.
  std::vector<Case> cases = {
      {cjk + "#2", "点击“开始”按钮，然后选择‘关卡’（第1～3关）。"},
      {cjk + "#2", "【提示】幽灵醒了！它会穿墙飞向最近的英雄……小心〈陷阱〉和《卷轴》。"},
      {cjk + "#0", "「プレイ」をタップ！ジャンプーっ、時々ゆっくり『1〜3ターン』…ゃゅょ〔注〕"},
      {cjk + "#0", "毒矢：1～3ターン毒状態になり、毎ターン1歩失う。ショップ・アイテム"},
      {FindFont("", "NotoSans-Regular.ttf"), "Touche « Jouer » pour partir ! Un mur ? “Play” ‘now’ ¿Qué? ¡Ya!"},
  };
  const std::string table = [] {
    std::ifstream in(std::filesystem::path(CW_SOURCE_DIR) / "data/strings.csv", std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }();
  const CsvTable strings = CsvTable::Parse(table, "strings.csv");
  // The column is found by its header, so columns may be reordered. A missing header gives an
  // index just past the last column, and cells.at() then throws for a row of the usual length
  // instead of reading past its end.
  const auto chinese = std::find(strings.header.begin(), strings.header.end(), "Chinese") - strings.header.begin();
  const auto japanese = std::find(strings.header.begin(), strings.header.end(), "Japanese") - strings.header.begin();
  for (const CsvTable::Row& row : strings.rows) {
    cases.push_back({cjk + "#2", row.cells.at(chinese)});
    cases.push_back({cjk + "#0", row.cells.at(japanese)});
  }
  // Guards against a table that was not found or read only in part: with two texts a row and five
  // probes, at least 198 rows are needed.
  ASSERT_GT(cases.size(), 400U);
  // The wave marks are in this list, so a break before one is already an error. The range check
  // further down covers the break after it, and together they keep "1～3" whole.
  const std::u32string noStart =
      U"、。，．：；！？!?,.:;)]}"
      U"）］｝」』】〕〉》〗〙”’»ーｰ々ゝゞヽヾ〻ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ～〜・…%";
  const std::u32string noEnd = U"（［｛「『【〔〈《〖〘“‘«([{¿¡„";
  const auto isDigit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
  const auto isWave = [](char32_t c) { return c == U'～' || c == U'〜'; };

  Log log;
  log.SetStderrLevel(static_cast<int>(LogLevel::Error) + 1);
  Fonts fonts(log, cjk);
  ASSERT_TRUE(fonts.Ready());
  int layouts = 0;
  for (const Case& c : cases) {
    UiElement element;
    element.font = Asset(c.font);
    element.wrap = true;
    element.fontSize = 24.0F;
    // Gives 29 widths, from two full-width characters of 24 pixels up to 720 pixels. The huge
    // height leaves width as the only limit on the layout.
    for (float width = 48.0F; width <= 720.0F; width += 24.0F) {
      element.size = {width, 100000.0F};
      const TextBlock block = LayOutText(fonts, element, c.text, 1.0F);
      ++layouts;
      std::string joined;
      for (std::size_t k = 0; k < block.lines.size(); ++k) {
        const std::u32string line = Decoded(block.lines[k]);
        joined += block.lines[k];
        // An empty line has no first or last character, and front() or back() on it would be
        // undefined.
        if (line.empty()) continue;
        const std::string where =
            "\"" + block.lines[k] + "\" at " + std::to_string(static_cast<int>(width)) + " px in \"" + c.text + "\"";
        // The first line starts where the text itself starts, not at a break the layout chose. The
        // last line is left out of the end check for the same reason.
        if (k > 0) {
          EXPECT_EQ(noStart.find(line.front()), std::u32string::npos) << "starts a line: " << where;
        }
        if (k + 1 < block.lines.size()) {
          EXPECT_EQ(noEnd.find(line.back()), std::u32string::npos) << "ends a line: " << where;
          const std::u32string next = Decoded(block.lines[k + 1]);
          EXPECT_FALSE(!next.empty() && isWave(line.back()) && isDigit(next.front())) << "splits a range: " << where;
        }
      }
      EXPECT_EQ(WithoutSpaces(joined), WithoutSpaces(c.text)) << "every character on some line, none cut";
    }
  }
  // 29 widths for each of more than 400 texts make over 11600 layouts, so a lower count means the
  // sweep was cut short.
  EXPECT_GT(layouts, 10000);
}

TEST(TextLayoutTest, AMissingFontIsReportedOnceAndItsTextsAreNotDrawn) {
  Log log;
  log.SetStderrLevel(static_cast<int>(LogLevel::Error) + 1);
  Fonts fonts(log, "/nonexistent/NoSuchFont.ttf");
  UiElement element;
  element.wrap = true;
  for (int i = 0; i < 3; ++i) {
    const TextBlock block = LayOutText(fonts, element, "Skip turn", 1.0F);
    // A text that could not be laid out must not pass as fitting, or a check that looks only at
    // this flag would miss the absent font.
    EXPECT_FALSE(block.fits);
    EXPECT_TRUE(block.lines.empty());
  }
  EXPECT_EQ(log.Count("text: cannot open font /nonexistent/NoSuchFont.ttf"), 1U);
  // Holds even with the font missing, since an empty text needs no glyphs.
  EXPECT_TRUE(LayOutText(fonts, element, "", 1.0F).fits) << "nothing to draw always fits";
}

}  // namespace
}  // namespace cw::sdl
