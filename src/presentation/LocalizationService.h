#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Preferences.h"

namespace cw {

class Log;
struct UiElement;

// The texts of every language: key -> one text per language column.
struct StringTable {
  std::vector<std::string> languages;                              // column order
  std::unordered_map<std::string, std::vector<std::string>> rows;  // key -> text per language
};

// The CSV localization service: one table of key -> text per language,
// read from a CSV whose header names the key column and the languages.
class LocalizationService {
 public:
  // Reads a table file once per process; later calls share the parsed table.
  static std::shared_ptr<const StringTable> SharedTable(const std::string& path, Log& log);
  void UseTable(std::shared_ptr<const StringTable> table) { table_ = std::move(table); }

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
  std::string GetText(std::string_view key, std::string_view language) const;

  bool HasLanguage(std::string_view name) const;
  bool HasKey(std::string_view key) const { return table_->rows.count(std::string(key)) > 0; }
  const std::vector<std::string>& Languages() const { return table_->languages; }
  std::vector<std::string> Keys() const;

  // Labels the service itself keeps translated (their key is fixed in the layout).
  void AddFixedLabel(UiElement& label) { fixedLabels_.push_back(&label); }
  const std::vector<UiElement*>& FixedLabels() const { return fixedLabels_; }
  void RemoveFixedLabel(UiElement& label);

  // The device's language from the locale settings (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
  static std::string DeviceLanguage();
  static std::string LanguageOfLocale(std::string_view locale);

 private:
  static std::shared_ptr<StringTable> Parse(std::string_view text, std::string_view name, Log& log);
  std::shared_ptr<const StringTable> table_ = std::make_shared<StringTable>();
  std::vector<UiElement*> fixedLabels_;
  std::string current_;  // the loaded language, after a set
};

}  // namespace cw
