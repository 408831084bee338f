// Counted texts: the plural category of a number in each language, the table's plural rows
// and the development language.
#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <cctype>
#include <memory>
#include <string>

#include "platform/Engine.h"
#include "presentation/Language.h"
#include "presentation/LocalizationManager.h"
#include "presentation/PluralRules.h"
#include "presentation/PseudoLanguage.h"
#include "presentation/Translation.h"

namespace cw {
namespace {

TEST(PluralRulesTest, EachLanguageChoosesItsOwnFormForACount) {
  // The counts are chosen for the Slavic rules: 1 and 21 end in 1, 2 and 22 in 2, 5 and 25 in 5,
  // and 11 is the exception among numbers ending in 1. Each category below belongs to the count at
  // the same position, and the loop runs over the counts, so both arrays must keep the same
  // length.
  const long long counts[] = {0, 1, 2, 5, 11, 21, 22, 25};
  struct Case {
    const char* language;
    const char* categories[8];  // for the counts above
  };
  const Case cases[] = {
      {"Russian", {"many", "one", "few", "many", "many", "one", "few", "many"}},
      {"Ukranian", {"many", "one", "few", "many", "many", "one", "few", "many"}},
      {"English", {"other", "one", "other", "other", "other", "other", "other", "other"}},
      {"Japanese", {"other", "other", "other", "other", "other", "other", "other", "other"}},
      {"French", {"one", "one", "other", "other", "other", "other", "other", "other"}},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < std::size(counts); ++i) {
      EXPECT_EQ(PluralCategoryName(PluralCategoryOf(c.language, counts[i])), c.categories[i])
          << c.language << " " << counts[i];
    }
  }
  // 111 ends in 1 but also in 11, so it goes with 11 and is "many". 1001 ends in 01 and is "one"
  // again.
  EXPECT_EQ(PluralCategoryOf("Russian", 111), PluralCategory::many) << "the teens by the last two digits";
  EXPECT_EQ(PluralCategoryOf("Russian", 112), PluralCategory::many);
  EXPECT_EQ(PluralCategoryOf("Russian", 1001), PluralCategory::one);
  EXPECT_EQ(PluralCategoryOf("English", -1), PluralCategory::one) << "a loss of one step is singular too";
  EXPECT_EQ(PluralCategoryOf("Klingon", 1), PluralCategory::one) << "unknown languages count as English";
}

// The rules as CLDR gives them, through ICU, for every language we ship.
TEST(PluralRulesTest, AgreeWithCldrForEveryLanguage) {
  // Each locale must stand at the index LanguageName uses for its language. A new language needs
  // an entry here too, since an array slot left out would be a null pointer.
  const char* locales[kLanguageCount] = {"ru", "en", "uk", "de", "es", "it", "fr", "zh", "ko", "ja", "pt", "nl"};
  for (int language = 0; language < kLanguageCount; ++language) {
    // ICU calls do nothing when handed a status that already holds a failure, so each language
    // starts with a fresh one.
    UErrorCode status = U_ZERO_ERROR;
    // forLocale hands over ownership of the rules, so the unique_ptr frees them at the end of each
    // round.
    const std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icu::Locale(locales[language]), status));
    ASSERT_TRUE(U_SUCCESS(status)) << locales[language];
    std::vector<long long> counts;
    for (long long n = 0; n <= 1200; ++n) counts.push_back(n);
    // Whole millions have a category of their own in recent CLDR data for some Romance languages,
    // such as French and Spanish, which the range up to 1200 cannot reach. 1000001 is the
    // neighbour that must not get it.
    for (long long n : {1000000LL, 2000000LL, 1000001LL, 21000000LL, 1000000000LL}) counts.push_back(n);
    const std::string name(LanguageName(language));
    for (const long long n : counts) {
      // Declared anew for each count because toUTF8String appends to the string instead of
      // replacing it.
      std::string expected;
      rules->select(static_cast<double>(n)).toUTF8String(expected);
      ASSERT_EQ(PluralCategoryName(PluralCategoryOf(name, n)), expected) << name << " " << n;
      // The two functions have to agree: any category chosen for a count must also be one the
      // language is said to use.
      ASSERT_TRUE(LanguageUsesPluralCategory(name, PluralCategoryOf(name, n))) << name << " " << n;
    }
  }
}

class CountedTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.log.SetCapture(true);
    l10n = &engine.CreateNode("LocalizationManager").Add<LocalizationManager>();
    // The suffix after the colon names the plural form, and the row without one is the general
    // text. The gaps are deliberate: Spanish has no text for "coins" at all, Japanese has only the
    // general row, and "energy:one" is filled in for Russian alone. The last two rows exist to be
    // rejected.
    l10n->Service().LoadText(
        "key,Russian,English,Ukranian,German,Spanish,Italian,French,Chinese,Korean,Japanese,Portuguese,Dutch\n"
        "coins,{0} монет,{0} coins,{0} монет,{0} Münzen,,,{0} pièces,{0}金币,코인 {0}개,コイン{0}枚,,\n"
        "coins:one,{0} монета,{0} coin,{0} монета,{0} Münze,,,{0} pièce,,,,,\n"
        "coins:few,{0} монеты,,{0} монети,,,,,,,,,\n"
        "plain,Шаги: {0},Steps: {0},,,,,,,,,,\n"
        "energy,{0} энергии,{0} energy,,,,,,,,,,\n"
        "energy:one,{0} энергия,,,,,,,,,,,\n"
        "coins:lots,x,x,,,,,,,,,,\n"
        "orphan:one,x,x,,,,,,,,,,\n",
        "test.csv", engine.log);
  }

  Engine engine;
  LocalizationManager* l10n = nullptr;
};

TEST_F(CountedTextTest, TheCountChoosesTheRowOfItsFormAndFallsBackToTheKey) {
  struct Case {
    const char* language;
    long long count;
    const char* text;
  };
  // Russian 22 is "few" and takes "coins:few", while 5 is "many", which has no row, and so takes
  // the plain "coins" text. Spanish 1 is "one", but its cells are empty, so the English "{0} coin"
  // is used. French counts 0 as "one" and gives "0 pièce".
  const Case cases[] = {
      {"Russian", 1, "1 монета"},   {"Russian", 2, "2 монеты"},   {"Russian", 5, "5 монет"},
      {"Russian", 11, "11 монет"},  {"Russian", 21, "21 монета"}, {"Russian", 22, "22 монеты"},
      {"Russian", 25, "25 монет"},  {"Ukranian", 3, "3 монети"},  {"English", 1, "1 coin"},
      {"English", 0, "0 coins"},    {"French", 0, "0 pièce"},     {"French", 2, "2 pièces"},
      {"Japanese", 1, "コイン1枚"}, {"Spanish", 1, "1 coin"},     {"Spanish", 2, "2 coins"},
      {"Korean", 1, "코인 1개"},    {"German", 1, "1 Münze"},
  };
  for (const Case& c : cases) {
    l10n->ChangeLanguage(std::string_view(c.language));
    EXPECT_EQ(l10n->GetTranslatedCount("coins", c.count), c.text) << c.language << " " << c.count;
  }
  // The development language counts as English, from the English rows.
  l10n->ChangeLanguage(kPseudoLanguage);
  std::string pseudo = PseudoText("{0} coin");
  pseudo.replace(pseudo.find("{0}"), 3, "1");
  EXPECT_EQ(l10n->GetTranslatedCount("coins", 1), pseudo);
  // For 1 the English form is "one", but "energy:one" has no English cell. The expected text
  // therefore comes from the general English row, not from the Russian singular.
  pseudo = PseudoText("{0} energy");
  pseudo.replace(pseudo.find("{0}"), 3, "1");
  EXPECT_EQ(l10n->GetTranslatedCount("energy", 1), pseudo) << "a form only Russian needs is none of its";
  l10n->ChangeLanguage(Language::english);
  EXPECT_EQ(l10n->GetTranslatedCount("energy", 1), "1 energy");
  l10n->ChangeLanguage(Language::russian);
  EXPECT_EQ(l10n->GetTranslatedText("coins", "1"), "1 монет") << "the one-argument call shows the key's own row";
  EXPECT_EQ(l10n->GetTranslatedCount("plain", 1), "Шаги: 1") << "a key without plural rows";
  EXPECT_EQ(l10n->GetTranslatedCount("missing", 1), "missing") << "no text: the key itself";
  UiElement& text = engine.CreateNode("Text").AddUi(UiKind::Text);
  // The free function is given no manager, yet it uses the Russian chosen above. It also leaves
  // the key and the count, as text, on the element.
  GetTranslatedCount(&text, "coins", 21);
  EXPECT_EQ(text.text, "21 монета");
  EXPECT_EQ(text.key, "coins");
  EXPECT_EQ(text.argument, "21");
  // A plural row of an unknown form, or of no key, would never show: it is reported and dropped.
  EXPECT_TRUE(engine.log.Contains("\"lots\" is not a plural category"));
  EXPECT_TRUE(engine.log.Contains("no row \"orphan\""));
  EXPECT_FALSE(l10n->Service().HasKey("orphan:one"));
}

TEST(PseudoLanguageTest, EnglishAccentedLongerAndBracketedWithItsPlaceholderKept) {
  const auto codePoints = [](std::string_view s) {
    std::size_t n = 0;
    // Counts code points by skipping UTF-8 continuation bytes, whose top two bits are 10. An
    // accented letter of two bytes counts once, so accents alone do not pass for added length.
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
    return n;
  };
  for (const char* english : {"Steps: {0}", "Win level {0} to unlock", "OK", "-75%", "Paused\nPress Escape", ""}) {
    const std::string pseudo = PseudoText(english);
    SCOPED_TRACE(pseudo);
    // Even the empty text gets its brackets, so front and back have something to read.
    EXPECT_EQ(pseudo.front(), '[');
    EXPECT_EQ(pseudo.back(), ']');
    EXPECT_EQ(pseudo.find("{0}") != std::string::npos, std::string_view(english).find("{0}") != std::string::npos);
    EXPECT_EQ(pseudo.find('\n') != std::string::npos, std::string_view(english).find('\n') != std::string::npos);
    // Brackets and placeholder are left out of both lengths. "Steps: {0}" has 10 code points, 7
    // without the placeholder, so the grown text must lie between 9.8 and 11.8, that is 10 or 11.
    const std::size_t length =
        codePoints(english) - (std::string_view(english).find("{0}") != std::string::npos ? 3 : 0);
    const std::size_t grown = codePoints(pseudo) - 2 - (pseudo.find("{0}") != std::string::npos ? 3 : 0);
    EXPECT_GE(static_cast<double>(grown), 1.4 * static_cast<double>(length)) << "at least 40% longer";
    EXPECT_LE(static_cast<double>(grown), 1.4 * static_cast<double>(length) + 2.0) << "not much more";
    for (const char c : pseudo) {
      // Plain letters other than q and x must all have been replaced. The bytes of accented
      // letters are above the ASCII range and are not letters to isalpha in the default C locale;
      // the cast is needed because a negative char is no valid argument to it.
      EXPECT_FALSE(std::isalpha(static_cast<unsigned char>(c)) != 0 &&
                   std::string_view("qxQX").find(c) == std::string_view::npos)
          << "unaccented " << c;
    }
  }
  EXPECT_EQ(LanguageFromName("pseudo"), std::optional<std::string_view>(kPseudoLanguage));
}

}  // namespace
}  // namespace cw
