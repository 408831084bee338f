#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace cw::sdl {

// Where a line may end in a paragraph of UTF-8 text (no line breaks inside), after the Unicode
// line-breaking classes of the characters the game's texts use: spaces; opening marks that stay
// with what follows and closing ones with what precedes ("（「『【“‘«¿¡" and "）」』】”’»、。，！？"),
// small kana, the prolonged sound mark and iteration marks that never start a line, quotation
// marks by their side, dashes, numbers with their signs, and a wave dash that keeps a range such
// as "1～3" whole. Chinese and Japanese break between characters; Korean, like the European
// languages, only at spaces. Returns the byte offsets where a new line may start, ascending; a
// break at spaces starts the line after them.
std::vector<std::size_t> LineBreakOpportunities(std::string_view paragraph);

// One code point at `at`; a broken sequence counts as one byte, so a cut never lands inside a
// character and nothing is lost.
struct DecodedChar {
  char32_t code = 0;
  std::size_t length = 1;
};
DecodedChar DecodeUtf8(std::string_view text, std::size_t at);

// The spaces a line may end at (dropped there): ASCII space, tab and the ideographic space.
bool IsBreakingSpace(char32_t c);

}  // namespace cw::sdl
