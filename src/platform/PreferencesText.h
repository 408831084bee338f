#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Preferences.h"

namespace cw {

// The whole profile as one text, for stores that keep a single value (a browser's local storage): a first
// line naming the format, then a line per key, "<s|i|f>\t<key>\t<value>" with tabs, newlines and
// backslashes escaped. Each value keeps its type, so a store read back serves what the SQLite one would.
std::string WritePreferencesText(const PreferenceMap& values);

// Nothing, with the reason in `error`, when any part of the text is not in that form: a damaged
// profile is never half read.
std::optional<PreferenceMap> ReadPreferencesText(std::string_view text, std::string& error);

}  // namespace cw
