#include "presentation/PseudoLanguage.h"

#include <array>
#include <cmath>

namespace cw {

namespace {

// An accented letter for each ASCII one, all in the European font (Latin-1 and Latin Extended-A).
constexpr std::array<std::string_view, 26> kLower = {"á", "ƀ", "ç", "ď", "é", "ƒ", "ĝ", "ĥ", "í", "ĵ", "ķ", "ĺ", "ḿ",
                                                     "ñ", "ö", "þ", "q", "ŕ", "š", "ţ", "ü", "ṽ", "ŵ", "x", "ý", "ž"};
constexpr std::array<std::string_view, 26> kUpper = {"Å", "Ɓ", "Ç", "Ď", "É", "Ƒ", "Ĝ", "Ĥ", "Î", "Ĵ", "Ķ", "Ĺ", "Ṁ",
                                                     "Ñ", "Ö", "Þ", "Q", "Ŕ", "Š", "Ţ", "Û", "Ṽ", "Ŵ", "X", "Ý", "Ž"};

constexpr std::string_view kPlaceholder = "{0}";
constexpr double kGrowth = 0.4;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view Accented(char c) {
  if (c >= 'a' && c <= 'z') return kLower[static_cast<std::size_t>(c - 'a')];
  return kUpper[static_cast<std::size_t>(c - 'A')];
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; }

}  // namespace

std::string PseudoText(std::string_view english) {
  // Characters that count towards the length (placeholders and line breaks aside), and letters to double.
  int characters = 0;
  int letters = 0;
  for (std::size_t i = 0; i < english.size(); ++i) {
    if (english.substr(i, kPlaceholder.size()) == kPlaceholder) {
      i += kPlaceholder.size() - 1;
      continue;
    }
    if (english[i] == '\n' || IsContinuationByte(english[i])) continue;
    ++characters;
    if (IsLetter(english[i])) ++letters;
  }
  const int extra = static_cast<int>(std::ceil(kGrowth * characters));
  std::string text = "[";
  double owed = 0.0;  // doubled letters due so far, spread evenly over the text
  int added = 0;
  for (std::size_t i = 0; i < english.size(); ++i) {
    if (english.substr(i, kPlaceholder.size()) == kPlaceholder) {
      text += kPlaceholder;
      i += kPlaceholder.size() - 1;
      continue;
    }
    const char c = english[i];
    if (!IsLetter(c)) {
      text += c;
      continue;
    }
    text += Accented(c);
    owed += static_cast<double>(extra) / letters;
    for (; added + 1 <= static_cast<int>(std::lround(owed)) && added < extra; ++added) text += Accented(c);
  }
  // A text without letters ("-75%") grows at its end.
  for (; added < extra; ++added) text += '~';
  text += ']';
  return text;
}

}  // namespace cw
