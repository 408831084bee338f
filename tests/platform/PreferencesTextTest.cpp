/*
 * Checks the text form of a preference map in both directions: values written and read again must
 * be equal in content and type, and a damaged text must give no map at all but an error message.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/PreferencesText.h"

namespace cw {
namespace {

// The browser keeps the whole profile as this one text: every value must come back with its type.
TEST(PreferencesTextTest, EveryValueComesBackWithItsType) {
  PreferenceMap values;
  values["plain"] = std::string("Knight");
  values["empty"] = std::string();
  // Tabs and line ends separate the fields and lines of the text, and the backslash starts an
  // escape, so all of them must be escaped inside a value or a key.
  values["awkward"] = std::string("tab\there\nnew line\\ back\\t slash\r");
  values["key with\ttab"] = std::string("x");
  values["unicode"] = std::string("Рыцарь 骑士 기사");
  values["coins"] = 1250;
  values["lowest"] = std::numeric_limits<int>::min();
  values["highest"] = std::numeric_limits<int>::max();
  // 0.1 has no exact binary form, so the text needs enough digits to lead back to the very same
  // float.
  values["volume"] = 0.1F;
  values["tiny"] = 1.0e-30F;
  values["negative"] = -2.5F;
  std::string error;
  const auto back = ReadPreferencesText(WritePreferencesText(values), error);
  ASSERT_TRUE(back.has_value()) << error;
  EXPECT_EQ(*back, values);
  EXPECT_TRUE(std::holds_alternative<float>(back->at("volume"))) << "a float stays a float, not a text";
  // An empty map is a valid profile, unlike the empty text refused below.
  EXPECT_TRUE(ReadPreferencesText(WritePreferencesText({}), error).value().empty());
}

// A damaged profile is refused whole: half a profile would look like lost progress.
TEST(PreferencesTextTest, ADamagedTextIsRefusedWhole) {
  // The valid first line makes sure that a case built on it is refused for its own record, not for
  // the heading.
  const std::string head = "cryptwake-profile 1\n";
  const std::pair<const char*, std::string> cases[] = {
      {"nothing at all", ""},
      {"another format", "some-other 1\ni\tcoins\t5\n"},
      {"cut inside a line", head + "i\tcoins\t5\ns\tname\tKni"},
      {"an unknown type", head + "x\tcoins\t5\n"},
      {"a missing field", head + "i\tcoins\n"},
      {"a field too many", head + "i\tcoins\t5\t6\n"},
      {"an integer with letters", head + "i\tcoins\t5a\n"},
      {"an integer past int", head + "i\tcoins\t99999999999\n"},
      {"a float that is no number", head + "f\tvolume\tnan\n"},
      {"a broken escape", head + "s\tname\tend\\\n"},
      {"an unknown escape", head + "s\tname\t\\q\n"},
      {"an empty key", head + "i\t\t5\n"},
      {"a long type", head + "ii\tcoins\t5\n"},
  };
  for (const auto& [what, text] : cases) {
    std::string error;
    EXPECT_FALSE(ReadPreferencesText(text, error).has_value()) << what;
    EXPECT_FALSE(error.empty()) << what;
  }
}

}  // namespace
}  // namespace cw
