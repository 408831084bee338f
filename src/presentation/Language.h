#pragma once

#include <string_view>

namespace cw {

// The languages of the options panel, stored as these integers.
enum class Language {  // NOLINT: the stored names
  russian = 0,
  english = 1,
  ukranian = 2,
  german = 3,
  spanish = 4,
  italian = 5,
  french = 6,
  chinese = 7,
  korean = 8,
  japanese = 9,
  portuguese = 10,
  dutch = 11,
};

inline constexpr int kLanguageCount = 12;

// The service's name of a language; any value outside 0..11 is "English".
inline std::string_view LanguageName(int value) {
  constexpr std::string_view kNames[kLanguageCount] = {"Russian", "English",  "Ukranian",   "German",
                                                       "Spanish", "Italian",  "French",     "Chinese",
                                                       "Korean",  "Japanese", "Portuguese", "Dutch"};
  return value >= 0 && value < kLanguageCount ? kNames[value] : "English";
}

}  // namespace cw
