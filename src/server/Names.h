#pragma once

#include <optional>
#include <string>

namespace cw::server {

// A display name as a player chose it, checked and put in its one form: NFC-normalised, 3 to 16
// letters, digits, spaces, "_" or "-" (any script's letters and digits), no leading, trailing or
// doubled spaces, nothing on the blocklist and not of the automatic "User" + digits form. `folded`
// is its case-folded form, which names are unique by.
struct CheckedName {
  std::string name;
  std::string folded;
};
std::optional<CheckedName> CheckName(const std::string& utf8, std::string& why);

}  // namespace cw::server
