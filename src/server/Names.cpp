#include "server/Names.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <string_view>

namespace cw::server {

namespace {

// Names that would pass for the game's own voice or a staff member's, and a few insults; matched
// anywhere in the folded name.
constexpr std::array<std::string_view, 10> kBlocked{"admin",  "moderator", "cryptwake", "official", "support",
                                                    "system", "nigger",    "faggot",    "hitler",   "fuck"};

}  // namespace

std::optional<CheckedName> CheckName(const std::string& utf8, std::string& why) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  const icu::UnicodeString raw = icu::UnicodeString::fromUTF8(utf8);
  if (U_FAILURE(status) || raw.indexOf(static_cast<UChar>(0xFFFD)) >= 0) {
    why = "the name is not valid UTF-8";
    return std::nullopt;
  }
  const icu::UnicodeString name = nfc->normalize(raw, status);
  if (U_FAILURE(status)) {
    why = "the name cannot be normalised";
    return std::nullopt;
  }
  const int length = name.countChar32();
  if (length < 3 || length > 16) {
    why = "a name has 3 to 16 characters";
    return std::nullopt;
  }
  bool lastSpace = true;  // a leading space counts as doubled
  for (int i = 0; i < name.length(); i = name.moveIndex32(i, 1)) {
    const UChar32 c = name.char32At(i);
    const bool space = c == ' ';
    if (!(u_isalpha(c) != 0 || u_isdigit(c) != 0 || space || c == '_' || c == '-')) {
      why = "a name holds letters, digits, spaces, _ and - only";
      return std::nullopt;
    }
    if (space && lastSpace) {
      why = "a name has no leading or doubled spaces";
      return std::nullopt;
    }
    lastSpace = space;
  }
  if (lastSpace) {
    why = "a name has no trailing space";
    return std::nullopt;
  }
  icu::UnicodeString folded(name);
  folded.foldCase();
  CheckedName checked;
  name.toUTF8String(checked.name);
  folded.toUTF8String(checked.folded);
  // "User" and digits is what new players are called: a chosen name never takes that form.
  const std::string& f = checked.folded;
  if (f.size() > 4 && f.rfind("user", 0) == 0 && f.find_first_not_of("0123456789", 4) == std::string::npos) {
    why = "names of the form User and digits are the automatic ones";
    return std::nullopt;
  }
  for (const std::string_view word : kBlocked) {
    if (f.find(word) != std::string::npos) {
      why = "that name is not allowed";
      return std::nullopt;
    }
  }
  return checked;
}

}  // namespace cw::server
