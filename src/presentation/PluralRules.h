#pragma once

#include <optional>
#include <string_view>

namespace cw {

// The plural categories of a counted text, named as the string table names them.
enum class PluralCategory { zero, one, two, few, many, other };  // NOLINT: the table's names

// The category a whole number takes in a language (its service name, such as "Russian"), by the
// language's own rules for integers; a language without rules of its own counts as English.
PluralCategory PluralCategoryOf(std::string_view language, long long count);

std::string_view PluralCategoryName(PluralCategory category);
std::optional<PluralCategory> PluralCategoryFromName(std::string_view name);

// Whether the language ever chooses `category` for a whole number (Japanese never says "one").
bool LanguageUsesPluralCategory(std::string_view language, PluralCategory category);

}  // namespace cw
