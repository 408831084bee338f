#include "presentation/PluralRules.h"

#include <array>

namespace cw {

namespace {

// The rule families of the languages we ship (their plural rules for whole numbers).
enum class Rule {
  oneOnly,         // English, German, Dutch: 1 is "one"
  romance,         // Spanish, Italian: 1 is "one", whole millions "many"
  zeroOneRomance,  // French, Brazilian Portuguese: 0 and 1 are "one", whole millions "many"
  eastSlavic,      // Russian, Ukrainian: one, few, many by the last two digits
  none,            // Chinese, Japanese, Korean: nouns do not change with the count
};

Rule RuleOf(std::string_view language) {
  if (language == "Russian" || language == "Ukranian") return Rule::eastSlavic;
  if (language == "Chinese" || language == "Japanese" || language == "Korean") return Rule::none;
  if (language == "French" || language == "Portuguese") return Rule::zeroOneRomance;
  if (language == "Spanish" || language == "Italian") return Rule::romance;
  return Rule::oneOnly;  // English, German, Dutch, the development language and any other
}

// Whole millions take "many" in the Romance languages ("un million de pièces").
bool IsWholeMillion(unsigned long long n) { return n != 0 && n % 1000000 == 0; }

}  // namespace

PluralCategory PluralCategoryOf(std::string_view language, long long count) {
  // The rules read the absolute value: "-1 step" is singular as "1 step" is.
  const unsigned long long n = count < 0 ? 0ULL - static_cast<unsigned long long>(count) : count;
  switch (RuleOf(language)) {
    case Rule::none:
      return PluralCategory::other;
    case Rule::eastSlavic: {
      const unsigned long long last = n % 10;
      const unsigned long long lastTwo = n % 100;
      if (last == 1 && lastTwo != 11) return PluralCategory::one;
      if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return PluralCategory::few;
      return PluralCategory::many;
    }
    case Rule::zeroOneRomance:
      if (n <= 1) return PluralCategory::one;
      return IsWholeMillion(n) ? PluralCategory::many : PluralCategory::other;
    case Rule::romance:
      if (n == 1) return PluralCategory::one;
      return IsWholeMillion(n) ? PluralCategory::many : PluralCategory::other;
    case Rule::oneOnly:
      return n == 1 ? PluralCategory::one : PluralCategory::other;
  }
  return PluralCategory::other;
}

std::string_view PluralCategoryName(PluralCategory category) {
  constexpr std::array<std::string_view, 6> kNames = {"zero", "one", "two", "few", "many", "other"};
  return kNames[static_cast<std::size_t>(category)];
}

std::optional<PluralCategory> PluralCategoryFromName(std::string_view name) {
  for (int i = 0; i <= static_cast<int>(PluralCategory::other); ++i) {
    if (PluralCategoryName(static_cast<PluralCategory>(i)) == name) return static_cast<PluralCategory>(i);
  }
  return std::nullopt;
}

bool LanguageUsesPluralCategory(std::string_view language, PluralCategory category) {
  switch (RuleOf(language)) {
    case Rule::none:
      return category == PluralCategory::other;
    case Rule::eastSlavic:
      // "other" is for fractions, which no counted text shows.
      return category == PluralCategory::one || category == PluralCategory::few || category == PluralCategory::many;
    case Rule::zeroOneRomance:
    case Rule::romance:
      return category == PluralCategory::one || category == PluralCategory::many || category == PluralCategory::other;
    case Rule::oneOnly:
      return category == PluralCategory::one || category == PluralCategory::other;
  }
  return false;
}

}  // namespace cw
