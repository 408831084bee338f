#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Preferences.h"

namespace cw {

class Log;
struct UiElement;

// The texts of every language: key -> one text per language column. A counted text may have a
// row per plural category beside its own, keyed "key:one", "key:few", "key:many" and so on.
struct StringTable {
  std::vector<std::string> languages;  // column order
  // key -> text per language; found by a string_view without a copy.
  std::unordered_map<std::string, std::vector<std::string>, PreferenceKeyHash, std::equal_to<>> rows;
};

// The CSV localization service: one table of key -> text per language,
// read from a CSV whose header names the key column and the languages.
class LocalizationService {
 public:
  // Reads a table file once per process; later calls share the parsed table.
  static std::shared_ptr<const StringTable> SharedTable(const std::string& path, Log& log);
  void UseTable(std::shared_ptr<const StringTable> table);

  // Reads the table; faults (broken quotes, missing columns, duplicate keys)
  // are logged naming the file and line, and what could be read is kept.
  bool Load(const std::string& path, Log& log);
  void LoadText(std::string_view text, std::string_view name, Log& log);

  // The current language: the one last set (remembered under "localization"),
  // else the device's language as an English name.
  std::string CurrentLanguage(const Preferences& prefs) const;
  // Sets the language (a name without a table falls back to "English") and
  // redraws the labels that carry a fixed key.
  void SetCurrentLanguage(std::string_view name, Preferences& prefs);
  // Loads the table of the current language without remembering anything (at start-up).
  void Activate(const Preferences& prefs);
  // The text in the current language: English when that language has none,
  // empty for an unknown key, "[EMPTY]" for an empty key.
  std::string GetText(std::string_view key, const Preferences& prefs) const;
  // CurrentLanguage, worked out again only when the preferences have changed since.
  const std::string& CachedLanguage(const Preferences& prefs) const { return Resolve(prefs).current; }
  std::string GetText(std::string_view key, std::string_view language) const;
  // The text of `key` for `count` things: the row of the count's plural category in the language
  // the text is shown in, else the key's own text (as GetText gives it).
  std::string GetCountedText(std::string_view key, long long count, const Preferences& prefs) const;
  std::string GetCountedText(std::string_view key, long long count, std::string_view language) const;

  bool HasLanguage(std::string_view name) const;
  bool HasKey(std::string_view key) const { return table_->rows.find(key) != table_->rows.end(); }
  // Whether the key has rows of plural forms ("key:one", ...).
  bool HasPluralForms(std::string_view key) const;
  const std::vector<std::string>& Languages() const { return table_->languages; }
  // The table texts are read from; another one is put in its place whenever one is loaded.
  const std::shared_ptr<const StringTable>& Table() const { return table_; }
  std::vector<std::string> Keys() const;

  // Labels the service itself keeps translated (their key is fixed in the layout).
  void AddFixedLabel(UiElement& label) { fixedLabels_.push_back(&label); }
  const std::vector<UiElement*>& FixedLabels() const { return fixedLabels_; }
  void RemoveFixedLabel(UiElement& label);

  // The device's language from the locale settings (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) at start.
  static std::string DeviceLanguage();
  static std::string LanguageOfLocale(std::string_view locale);

 private:
  static std::shared_ptr<StringTable> Parse(std::string_view text, std::string_view name, Log& log);
  std::size_t Column(std::string_view language) const;
  std::string TextIn(std::string_view key, std::size_t column) const;
  std::string CountedTextIn(std::string_view key, long long count, std::size_t column) const;
  // The language texts are read in, kept for one revision of the preferences:
  // a lookup then reads neither the environment nor the store.
  struct Resolved {
    std::uint64_t revision = 0;  // 0: not worked out
    std::string current;         // as CurrentLanguage gives it
    std::size_t column = 0;      // its column, or English's when the table lacks it
  };
  const Resolved& Resolve(const Preferences& prefs) const;

  std::shared_ptr<const StringTable> table_ = std::make_shared<StringTable>();
  mutable Resolved resolved_;
  std::vector<UiElement*> fixedLabels_;
  std::string current_;  // the loaded language, after a set
};

}  // namespace cw
