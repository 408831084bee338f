#pragma once

#include <optional>
#include <string>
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

// A language for development only, never offered in the options: every English text accented,
// 40% longer and in brackets, so an untranslated or overflowing text shows at a glance.
inline constexpr std::string_view kPseudoLanguage = "Pseudo";

// The service's name of a language; any value outside 0..11 is "English".
inline std::string_view LanguageName(int value) {
  constexpr std::string_view kNames[kLanguageCount] = {"Russian", "English",  "Ukranian",   "German",
                                                       "Spanish", "Italian",  "French",     "Chinese",
                                                       "Korean",  "Japanese", "Portuguese", "Dutch"};
  return value >= 0 && value < kLanguageCount ? kNames[value] : "English";
}

// The name a player would type: the stored name, except for the one the service spells its own way.
inline std::string_view LanguageEnglishName(int value) {
  const std::string_view stored = LanguageName(value);
  return stored == "Ukranian" ? "Ukrainian" : stored;
}

// The stored name of a language typed by a player (either spelling, any case, or the development
// language); nothing when unknown.
inline std::optional<std::string_view> LanguageFromName(std::string_view name) {
  const auto same = [&](std::string_view known) {
    if (known.size() != name.size()) return false;
    for (std::size_t i = 0; i < known.size(); ++i) {
      const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
      if (lower(known[i]) != lower(name[i])) return false;
    }
    return true;
  };
  for (int i = 0; i < kLanguageCount; ++i) {
    if (same(LanguageName(i)) || same(LanguageEnglishName(i))) return LanguageName(i);
  }
  if (same(kPseudoLanguage)) return kPseudoLanguage;
  return std::nullopt;
}

// "Russian, English, Ukrainian, ..." for help texts and messages.
inline std::string LanguageNameList() {
  std::string list;
  for (int i = 0; i < kLanguageCount; ++i) {
    if (i > 0) list += ", ";
    list += LanguageEnglishName(i);
  }
  return list;
}

}  // namespace cw
