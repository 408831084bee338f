/*
 * Checks where a line of text may be broken and how DecodeUtf8 treats whole and truncated
 * characters. Marked turns the byte offsets from LineBreakOpportunities into a string with bars,
 * so the table can state each expected result in readable form. The second test feeds in malformed
 * bytes, asking that the offsets stay within the text and that a truncated sequence decodes as one
 * byte.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/sdl/LineBreak.h"

namespace cw::sdl {
namespace {

// The paragraph with a "|" wherever a line may start.
std::string Marked(std::string_view text) {
  std::string marked;
  std::size_t from = 0;
  // The offsets must ascend, since a smaller one would make at - from wrap around, and a repeated
  // one would put two bars side by side. Offsets 4 and 6 in "Tap a tile" give "Tap |a |tile".
  for (const std::size_t at : LineBreakOpportunities(text)) {
    marked.append(text.substr(from, at - from));
    marked += '|';
    from = at;
  }
  // The piece after the last offset gets no bar. Without offsets it is the whole text, so an empty
  // text gives an empty string.
  marked.append(text.substr(from));
  return marked;
}

TEST(LineBreakTest, LinesEndWhereTheLineBreakingClassesAllow) {
  struct Case {
    const char* what;
    const char* text;
    const char* marked;
  };
  const Case cases[] = {
      {"words break at spaces only", "Tap a tile", "Tap |a |tile"},
      {"Korean breaks at spaces, its syllables and counts hold", "{0}턴 동안 중독!", "{0}턴 |동안 |중독!"},
      {"Chinese breaks between characters, never before closing marks", "幽灵醒了！它，来。",
       "幽|灵|醒|了！|它，|来。"},
      {"opening and closing brackets", "点击「开始」（现在）", "点|击|「开|始」|（现|在）"},
      {"curly quotes open and close in Chinese", "点击“开始”按钮", "点|击|“开|始”|按|钮"},
      {"curly quotes in European text hold to their word", "Tap “Play” now", "Tap |“Play” |now"},
      {"single curly quotes and the apostrophe", "l’ennemi ‘ici’ voilà", "l’ennemi |‘ici’ |voilà"},
      {"German low-high quotes", "Tippe auf „Spielen“ und", "Tippe |auf |„Spielen“ |und"},
      {"French guillemets hold across their spaces", "Touche « Jouer » vite", "Touche |« Jouer » |vite"},
      {"French spaced marks never start a line", "Un mur ! Pas : 4 ?", "Un |mur ! |Pas : |4 ?"},
      {"Spanish opening marks never end a line", "¡Mira ya! ¿ Qué", "¡Mira |ya! |¿ Qué"},
      {"small kana and the prolonged sound mark never start a line", "ジャンプーっ", "ジャ|ン|プーっ"},
      {"iteration marks never start a line", "時々人々", "時々|人々"},
      {"the middle dot never starts a line", "拡大・縮小", "拡|大・|縮|小"},
      {"a wave-dash range stays whole", "毒矢：1～3ターン", "毒|矢：|1～3|ター|ン"},
      {"the other wave dash", "1〜3歩", "1〜3|歩"},
      {"a wave dash never starts a line", "東～西", "東～|西"},
      {"numbers keep their signs, a hyphen never starts a line", "刺中了你！-2步 +20 50%",
       "刺|中|了|你！-2|步 |+20 |50%"},
      {"ellipsis stays with what comes before", "待って…次", "待っ|て…|次"},
      {"a hyphenated word may break after its hyphen", "dual-use 1-3", "dual-|use |1-3"},
      {"an en dash breaks after itself, a range stays with its numbers", "yes – no 1–3", "yes |– |no |1–3"},
      {"an em dash may break on either side", "wait—now", "wait|—|now"},
      {"a no-break space glues", "99\u00A0coins here", "99\u00A0coins |here"},
      {"Latin inside Japanese breaks from the kana around it, not inside", "レベルXPを", "レ|ベ|ル|XP|を"},
      {"nothing to break", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Marked(c.text), c.marked) << c.what;
  }
}

TEST(LineBreakTest, BrokenUtf8IsCutNowhereInsideACharacter) {
  // The literal is in two parts because a hex escape takes in every hex digit after it, and c is
  // one.
  const std::string text =
      "ab\xE3\x81 \xFF"
      "c";
  for (const std::size_t at : LineBreakOpportunities(text)) {
    EXPECT_LE(at, text.size());
  }
  // 0xE3 announces three bytes and only two are there.
  EXPECT_EQ(DecodeUtf8("\xE3\x81", 0).length, 1U) << "a cut-off sequence is one byte";
  EXPECT_EQ(DecodeUtf8("幽", 0).code, U'幽');
}

}  // namespace
}  // namespace cw::sdl
