// The shipped string table against the code: every key the code passes to the
// translation call has a text in every language, with its placeholder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "presentation/CsvTable.h"
#include "presentation/Language.h"
#include "presentation/PluralRules.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so line endings reach the parsers as they are stored. A
// file that cannot be opened gives an empty string and no error.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Keys named in the sources: literals handed to the translation calls, the
// hint panels of the level screen (a title and a body each) and fixed labels.
std::set<std::string> KeysInCode() {
  // The scan works on text and sees a key only where a literal stands in the call itself; keys put
  // together at run time have to be added by hand, as the hero and language keys are below. The
  // closing [,)] in the first two patterns passes over a literal that only begins a longer key,
  // such as "abc" + n. The re delimiter is needed because the patterns contain a parenthesis
  // followed by a quote, which would end a plain raw string.
  const std::regex patterns[] = {
      std::regex(R"re(GetTranslated(?:Text|Count)\([^,;]*,\s*"([A-Za-z0-9_]+)"\s*[,)])re"),
      std::regex(R"re(SetState(?:Text|Count)\("([A-Za-z0-9_]+)"\s*[,)])re"),
      std::regex(R"re(ShowDialog(?:Panel)?\("([A-Za-z0-9_]+)",\s*"([A-Za-z0-9_]+)")re"),
      std::regex(R"re(Add<FixedLabel>\("([A-Za-z0-9_]+)")re"),
  };
  // Kept apart from the patterns above because the matched name is not itself a key:
  // "abcInfoPanel" stands for "abcInfoPanel_title" and "abcInfoPanel_body".
  const std::regex hint(R"re(\{&SceneController::\w+,\s*"(\w+InfoPanel)")re");
  std::set<std::string> keys;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(CW_SOURCE_DIR) / "src")) {
    if (!entry.is_regular_file()) continue;
    // The regex iterators below point into this string, so it has to stay alive and unchanged
    // while they run.
    const std::string text = Read(entry.path());
    for (const std::regex& pattern : patterns) {
      for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
        // Group 0 is the whole match, so the keys start at group 1. The dialog pattern yields two
        // of them, title and body, the others one.
        for (std::size_t g = 1; g < it->size(); ++g) {
          if ((*it)[g].matched) keys.insert((*it)[g].str());
        }
      }
    }
    for (std::sregex_iterator it(text.begin(), text.end(), hint), end; it != end; ++it) {
      keys.insert((*it)[1].str() + "_title");
      keys.insert((*it)[1].str() + "_body");
    }
  }
  // The hero names are their own keys; their ability texts come from the data.
  for (const char* hero : {"Warrior", "Mage", "Ranger", "Barbarian", "Knight", "Thief"}) keys.insert(hero);
  // The last two arguments make bad JSON throw and let the file carry comments.
  const auto heroes = nlohmann::json::parse(Read(fs::path(CW_SOURCE_DIR) / "data/heroes.json"), nullptr, true, true);
  for (const auto& [name, figures] : heroes["heroes"].items()) keys.insert(figures["specialDescription"]);
  for (int i = 0; i < kLanguageCount; ++i) keys.insert("language_" + std::string(LanguageName(i)));
  return keys;
}

TEST(StringsTableTest, EveryKeyOfTheCodeHasATextInEveryLanguageWithItsPlaceholder) {
  const CsvTable table = CsvTable::Parse(Read(fs::path(CW_SOURCE_DIR) / "data/strings.csv"), "data/strings.csv");
  // The message is evaluated only when the expectation fails, so front() is not reached with an
  // empty list.
  EXPECT_TRUE(table.errors.empty()) << table.errors.front();
  std::vector<std::string> expectedHeader{"key"};
  for (int i = 0; i < kLanguageCount; ++i) expectedHeader.emplace_back(LanguageName(i));
  // Fatal, because everything below finds a language by its column: cells[0] is the key and the
  // languages follow in index order.
  ASSERT_EQ(table.header, expectedHeader);

  // The pointers lead into table.rows, which is const and outlives the map. For a repeated key
  // emplace keeps the first row and reports the second.
  std::map<std::string, const CsvTable::Row*> rows;
  for (const CsvTable::Row& row : table.rows) {
    EXPECT_TRUE(rows.emplace(row.cells[0], &row).second)
        << "key \"" << row.cells[0] << "\" twice (line " << row.line << ")";
  }
  // A plural row belongs to a key, names a category its languages choose, and shows the count.
  for (const auto& [key, row] : rows) {
    // A plural row is keyed by its base key, a colon and a category, so "abc:few" splits into
    // "abc" and "few". Keys without a colon are left to the scan of the code further down.
    const std::size_t colon = key.find(':');
    if (colon == std::string::npos) continue;
    const auto base = rows.find(key.substr(0, colon));
    const auto category = PluralCategoryFromName(key.substr(colon + 1));
    // Both parts are needed for the checks that follow, so a row lacking either is reported once
    // and skipped.
    if (base == rows.end() || !category) {
      ADD_FAILURE() << "line " << row->line << ": \"" << key << "\" is no plural form of a key";
      continue;
    }
    for (std::size_t column = 1; column < row->cells.size(); ++column) {
      const std::string& text = row->cells[column];
      // Languages differ in the categories they use, so an empty cell is allowed and means that
      // the language has no such form. A filled one must fit the language, keep its {0} and have a
      // base text in the same column.
      if (text.empty()) continue;
      const std::string& language = table.header[column];
      EXPECT_TRUE(LanguageUsesPluralCategory(language, *category))
          << key << ": " << language << " never says \"" << key.substr(colon + 1) << "\" for a whole number";
      EXPECT_NE(text.find("{0}"), std::string::npos) << key << ": the " << language << " text lost its {0}";
      EXPECT_FALSE(base->second->cells[column].empty()) << key << ": a " << language << " form of no text";
    }
  }
  const std::set<std::string> keys = KeysInCode();
  // Without a lower bound the test would pass with nothing to check if the translation calls were
  // renamed and the patterns stopped matching.
  EXPECT_GT(keys.size(), 100U) << "the scan found too few keys to be looking in the right places";
  for (const std::string& key : keys) {
    auto it = rows.find(key);
    if (it == rows.end()) {
      ADD_FAILURE() << "key \"" << key << "\" is used in the code but missing from data/strings.csv";
      continue;
    }
    const auto& cells = it->second->cells;
    // The English text decides whether a key takes a value: if it holds {0}, the text in each
    // language must hold it too.
    const std::string& english = cells[2];
    const bool placeholder = english.find("{0}") != std::string::npos;
    for (std::size_t column = 1; column < cells.size(); ++column) {
      const std::string& language = table.header[column];
      EXPECT_FALSE(cells[column].empty()) << "key \"" << key << "\" has no " << language << " text";
      if (placeholder) {
        EXPECT_NE(cells[column].find("{0}"), std::string::npos)
            << "key \"" << key << "\": the " << language << " text lost its {0}";
      }
    }
  }
}

// The glossary beside the table: every term in every language, a term that is a key's text
// the same as that text, and the items and energy named alike wherever a Chinese, Japanese or
// Korean text names them (those languages do not inflect them, so a different word is a different term).
TEST(StringsTableTest, TheGlossaryHoldsEveryTermInEveryLanguageAsTheTableUsesIt) {
  const CsvTable strings = CsvTable::Parse(Read(fs::path(CW_SOURCE_DIR) / "data/strings.csv"), "data/strings.csv");
  const CsvTable glossary = CsvTable::Parse(Read(fs::path(CW_SOURCE_DIR) / "data/glossary.csv"), "data/glossary.csv");
  EXPECT_TRUE(glossary.errors.empty()) << glossary.errors.front();
  std::vector<std::string> expectedHeader{"term", "key"};
  for (int i = 0; i < kLanguageCount; ++i) expectedHeader.emplace_back(LanguageName(i));
  expectedHeader.emplace_back("note");
  ASSERT_EQ(glossary.header, expectedHeader);
  EXPECT_GT(glossary.rows.size(), 40U);
  std::map<std::string, const CsvTable::Row*> rows;
  for (const CsvTable::Row& row : strings.rows) rows.emplace(row.cells[0], &row);
  // Finds a language's column in the string table by name, because the two tables are offset
  // differently: language i is at i + 1 there and at i + 2 in the glossary, after its term and
  // key.
  const auto column = [&](std::string_view language) {
    return static_cast<std::size_t>(std::find(strings.header.begin(), strings.header.end(), language) -
                                    strings.header.begin());
  };
  const std::set<std::string> itemTerms = {"heal potion", "antidote", "null-magic scroll", "torch", "energy"};
  for (const CsvTable::Row& term : glossary.rows) {
    const std::string& key = term.cells[1];
    const auto row = rows.find(key);
    // The key cell may be empty, for a term that is not itself a text of the table; it then only
    // needs a word in each language.
    EXPECT_TRUE(key.empty() || row != rows.end()) << term.cells[0] << ": no key " << key;
    for (int i = 0; i < kLanguageCount; ++i) {
      const std::string language(LanguageName(i));
      const std::string& text = term.cells[static_cast<std::size_t>(i) + 2];
      EXPECT_FALSE(text.empty()) << term.cells[0] << " has no " << language << " term";
      if (row != rows.end()) {
        EXPECT_EQ(text, row->second->cells[column(language)]) << term.cells[0] << " in " << language;
      }
      if (itemTerms.count(term.cells[0]) == 0 ||
          (language != "Chinese" && language != "Japanese" && language != "Korean")) {
        continue;
      }
      // Each string whose English names the term must hold the glossary's word in this language.
      // "Light a Torch" counts as naming "torch" once lowercased, which is why the terms in
      // itemTerms are written in lower case.
      for (const CsvTable::Row& s : strings.rows) {
        std::string english = s.cells[column("English")];
        // The parameter is unsigned because tolower is undefined for negative values, which the
        // bytes of non-ASCII UTF-8 text would be where char is signed.
        std::transform(english.begin(), english.end(), english.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (english.find(term.cells[0]) == std::string::npos) continue;
        EXPECT_NE(s.cells[column(language)].find(text), std::string::npos)
            << s.cells[0] << " names the " << term.cells[0] << " otherwise in " << language << ": "
            << s.cells[column(language)];
      }
    }
  }
}

}  // namespace
}  // namespace cw
