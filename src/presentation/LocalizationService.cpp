/*
 * Reads a CSV table of texts and answers lookups by key, language and, for counted texts, plural
 * category. Parse builds the table and drops plural rows that could not be used; SharedTable keeps
 * one parsed copy per path for the whole process. Lookups by preferences go through Resolve, which
 * turns the stored or device language into a column and keeps it for one revision, while lookups
 * by language name find the column directly. Both end in TextIn or CountedTextIn, which fall back
 * to the English text when a cell is empty.
 */
#include "presentation/LocalizationService.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/Log.h"
#include "platform/TextFile.h"
#include "platform/Ui.h"
#include "presentation/CsvTable.h"
#include "presentation/Language.h"
#include "presentation/PluralRules.h"
#include "presentation/PseudoLanguage.h"

namespace cw {

namespace {
constexpr const char* kStoredLanguageKey = "localization";
// The largest std::size_t, so it fails each `column < texts.size()` check and a language without a
// column leads to the English fallback.
constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
}  // namespace

std::shared_ptr<const StringTable> LocalizationService::SharedTable(const std::string& path, Log& log) {
  // Engines on several threads share the tables: the first to ask reads the file, the others wait for it.
  static std::mutex mutex;
  static std::unordered_map<std::string, std::shared_ptr<const StringTable>> tables;
  const std::lock_guard lock(mutex);
  auto it = tables.find(path);
  if (it != tables.end()) return it->second;
  LocalizationService service;
  service.Load(path, log);
  // A failed load is kept as well: Load leaves an empty table, so the path is not read again and
  // its error is logged only to the first caller's log.
  tables.emplace(path, service.table_);
  return service.table_;
}

void LocalizationService::UseTable(std::shared_ptr<const StringTable> table) {
  table_ = std::move(table);
  // The kept column is an index into the old table's languages, so it has to be worked out again
  // even at the same preferences revision.
  resolved_ = {};
}

bool LocalizationService::Load(const std::string& path, Log& log) {
  const FileText file = ReadTextFile(path);
  if (!file.text) {
    log.Error("the strings table " + path + " " + file.error + "; every text shows its key");
    table_ = std::make_shared<StringTable>();
    return false;
  }
  LoadText(*file.text, path, log);
  // True means only that the file could be read; faults in its content are logged by Parse and do
  // not change the result.
  return true;
}

void LocalizationService::LoadText(std::string_view text, std::string_view name, Log& log) {
  table_ = Parse(text, name, log);
  resolved_ = {};
}

std::shared_ptr<StringTable> LocalizationService::Parse(std::string_view text, std::string_view name, Log& log) {
  auto result = std::make_shared<StringTable>();
  const CsvTable table = CsvTable::Parse(text, name);
  for (const std::string& e : table.errors) log.Warning(e);
  if (table.header.empty()) {
    log.Error(std::string(name) + ": no header row; every text shows its key");
    return result;
  }
  auto& languages = result->languages;
  auto& rows = result->rows;
  // The first header cell heads the keys, so text columns count from the second: a header of key,
  // Russian, English makes Russian column 0 and English column 1. Each row's texts are cut the
  // same way below.
  languages.assign(table.header.begin() + 1, table.header.end());
  for (const CsvTable::Row& row : table.rows) {
    const std::string& key = row.cells[0];
    if (key.empty()) {
      log.Warning(std::string(name) + ": line " + std::to_string(row.line) + ": a row without a key");
      continue;
    }
    if (rows.count(key) > 0) {
      log.Warning(std::string(name) + ": line " + std::to_string(row.line) + ": key \"" + key +
                  "\" again; the first one stays");
      continue;
    }
    rows.emplace(key, std::vector<std::string>(row.cells.begin() + 1, row.cells.end()));
  }
  // A plural row needs a known category and the key it belongs to; a stray one would never show.
  std::vector<std::string> stray;
  for (const auto& [key, texts] : rows) {
    // The first colon splits the key: "step:few" is the form "few" of "step", while "a:b:one"
    // gives the base "a" and the unknown category "b:one", and is dropped.
    const std::size_t colon = key.find(':');
    if (colon == std::string::npos) continue;
    const std::string base = key.substr(0, colon);
    if (!PluralCategoryFromName(key.substr(colon + 1))) {
      log.Warning(std::string(name) + ": key \"" + key + "\": \"" + key.substr(colon + 1) +
                  "\" is not a plural category (zero, one, two, few, many, other); the row is skipped");
      stray.push_back(key);
    } else if (rows.count(base) == 0) {
      log.Warning(std::string(name) + ": key \"" + key + "\": no row \"" + base +
                  "\" to be a form of; the row is skipped");
      stray.push_back(key);
    }
  }
  // Erased only after the loop, because removing the current entry would invalidate the iterator
  // the loop stands on.
  for (const std::string& key : stray) rows.erase(key);
  // The development language: every English text accented, longer and bracketed.
  const auto english = std::find(languages.begin(), languages.end(), "English");
  if (english != languages.end()) {
    // The index is taken before emplace_back, which may move the vector's storage and leave
    // `english` dangling.
    const auto column = static_cast<std::size_t>(english - languages.begin());
    languages.emplace_back(kPseudoLanguage);
    // A row without English (a plural form only some languages need) has none here either.
    for (auto& [key, texts] : rows) texts.push_back(texts[column].empty() ? "" : PseudoText(texts[column]));
  }
  return result;
}

bool LocalizationService::HasLanguage(std::string_view name) const {
  const auto& languages = table_->languages;
  return std::find(languages.begin(), languages.end(), name) != languages.end();
}

bool LocalizationService::HasPluralForms(std::string_view key) const {
  // Relies on `other` being the last category; the loop tries "key:zero" up to "key:other".
  for (int c = 0; c <= static_cast<int>(PluralCategory::other); ++c) {
    if (HasKey(std::string(key) + ":" + std::string(PluralCategoryName(static_cast<PluralCategory>(c))))) return true;
  }
  return false;
}

std::vector<std::string> LocalizationService::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(table_->rows.size());
  for (const auto& [key, texts] : table_->rows) keys.push_back(key);
  // The map has no fixed order; sorting gives the same list for the same table.
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::string LocalizationService::CurrentLanguage(const Preferences& prefs) const {
  // The stored name is returned as it is, even if the table has no such column; Resolve does the
  // falling back.
  if (prefs.HasKey(kStoredLanguageKey)) return prefs.GetString(kStoredLanguageKey);
  return DeviceLanguage();
}

void LocalizationService::SetCurrentLanguage(std::string_view name, Preferences& prefs) {
  prefs.SetString(kStoredLanguageKey, name);
  current_ = HasLanguage(name) ? std::string(name) : "English";
  for (UiElement* label : fixedLabels_) label->text = GetText(label->key, current_);
}

void LocalizationService::Activate(const Preferences& prefs) {
  const std::string name = CurrentLanguage(prefs);
  current_ = HasLanguage(name) ? name : "English";
}

// Takes out each entry for this label and does nothing if there is none. SetCurrentLanguage writes
// through these pointers, so a label must be removed before it goes away.
void LocalizationService::RemoveFixedLabel(UiElement& label) { std::erase(fixedLabels_, &label); }

// Fills the mutable resolved_ without a lock, so one service must not be used by several threads
// at once. With "Polish" stored and no such column, `current` stays "Polish" while `column` is
// that of English.
const LocalizationService::Resolved& LocalizationService::Resolve(const Preferences& prefs) const {
  if (resolved_.revision != prefs.Revision()) {
    resolved_.current = CurrentLanguage(prefs);
    resolved_.column = Column(HasLanguage(resolved_.current) ? std::string_view(resolved_.current) : "English");
    resolved_.revision = prefs.Revision();
  }
  return resolved_;
}

std::size_t LocalizationService::Column(std::string_view language) const {
  const auto& languages = table_->languages;
  auto it = std::find(languages.begin(), languages.end(), language);
  return it == languages.end() ? kNoColumn : static_cast<std::size_t>(it - languages.begin());
}

std::string LocalizationService::TextIn(std::string_view key, std::size_t column) const {
  if (key.empty()) return "[EMPTY]";
  auto row = table_->rows.find(key);
  if (row == table_->rows.end()) return "";
  const std::vector<std::string>& texts = row->second;
  // An empty cell counts as missing, just like a column the row does not have.
  if (column < texts.size() && !texts[column].empty()) return texts[column];
  // A text missing in this language falls back to the English one.
  if (const std::size_t english = Column("English"); english < texts.size()) return texts[english];
  return "";
}

// Picks the plural row first and the key's own text second. For Russian and 22 the last digit 2
// gives "few", so "step:few" is looked up; 12 is an exception and gives "step:many".
std::string LocalizationService::CountedTextIn(std::string_view key, long long count, std::size_t column) const {
  const auto row = table_->rows.find(key);
  if (key.empty() || row == table_->rows.end()) return TextIn(key, column);
  // The language of the text shown decides the form: one falling back to English counts as English.
  const std::vector<std::string>& texts = row->second;
  // With an empty Russian cell and a count of 5, the English column is shown, so the category is
  // the English "other" and not the Russian "many".
  const std::size_t shown = column < texts.size() && !texts[column].empty() ? column : Column("English");
  // Fails when neither the language nor English has a column, which also keeps kNoColumn from
  // being used as an index.
  if (shown < table_->languages.size()) {
    const PluralCategory category = PluralCategoryOf(table_->languages[shown], count);
    std::string variantKey(key);
    variantKey += ':';
    variantKey += PluralCategoryName(category);
    if (const auto variant = table_->rows.find(variantKey); variant != table_->rows.end()) {
      // The form is taken only from the column chosen above; an empty form there leads to the
      // key's own text, not to another language's form.
      if (shown < variant->second.size() && !variant->second[shown].empty()) return variant->second[shown];
    }
  }
  return TextIn(key, column);
}

std::string LocalizationService::GetCountedText(std::string_view key, long long count, const Preferences& prefs) const {
  return CountedTextIn(key, count, Resolve(prefs).column);
}

std::string LocalizationService::GetCountedText(std::string_view key, long long count,
                                                std::string_view language) const {
  return CountedTextIn(key, count, Column(language));
}

std::string LocalizationService::GetText(std::string_view key, const Preferences& prefs) const {
  return TextIn(key, Resolve(prefs).column);
}

std::string LocalizationService::GetText(std::string_view key, std::string_view language) const {
  return TextIn(key, Column(language));
}

std::string LocalizationService::LanguageOfLocale(std::string_view locale) {
  // Cuts off encoding and modifier: "pt_BR.UTF-8" becomes "pt_BR", and the next line leaves "pt",
  // which gives "Portuguese". `code` keeps its case, as the region checks for Chinese depend on
  // it.
  std::string code(locale.substr(0, locale.find_first_of(".@")));
  std::string language = code.substr(0, code.find_first_of("_-"));
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF.
  std::transform(language.begin(), language.end(), language.begin(), [](unsigned char c) { return std::tolower(c); });
  struct Name {
    const char* code;
    const char* name;
  };
  // The names the tables use ("Ukranian" is spelled so in them).
  static const Name names[] = {{"ru", "Russian"},  {"en", "English"},    {"uk", "Ukranian"}, {"de", "German"},
                               {"es", "Spanish"},  {"it", "Italian"},    {"fr", "French"},   {"ko", "Korean"},
                               {"ja", "Japanese"}, {"pt", "Portuguese"}, {"nl", "Dutch"},    {"pl", "Polish"},
                               {"tr", "Turkish"},  {"sv", "Swedish"},    {"cs", "Czech"},    {"fi", "Finnish"}};
  if (language == "zh") {
    // Only simplified Chinese counts as "Chinese".
    const bool traditional = code.find("TW") != std::string::npos || code.find("HK") != std::string::npos ||
                             code.find("Hant") != std::string::npos;
    // "ChineseTraditional" is not a name LanguageName gives; in a table without such a column,
    // Resolve reads the English texts.
    return traditional ? "ChineseTraditional" : "Chinese";
  }
  for (const Name& n : names) {
    if (language == n.code) return n.name;
  }
  return "English";
}

std::string LocalizationService::DeviceLanguage() {
  // The locale a process was started with stays: read once, not on every change of the preferences.
  static const std::string device = [] {
    // The first variable with a usable value decides. Empty ones and a plain "C" or "POSIX" are
    // passed over, so LANGUAGE="C" with LANG="de_DE.UTF-8" gives "German".
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value == nullptr || *value == '\0') continue;
      std::string_view v(value);
      v = v.substr(0, v.find(':'));  // LANGUAGE lists preferences: the first counts
      if (v == "C" || v == "POSIX") continue;
      return LanguageOfLocale(v);
    }
    return std::string("English");
  }();
  return device;
}

}  // namespace cw
