/*
 * Turns a key and an argument into the text and font the game shows, using the table of a
 * LocalizationService. A request for a plain text first passes KeepLanguageFresh, which drops the
 * kept texts and picks the font face again when the preferences' revision or the table has
 * changed. Translated then finds the finished text among the kept ones or makes it, while counted
 * texts are made anew each time. ChangeLanguage stores the preference, refills the fixed labels
 * and raises the event, in that order.
 */
#include "presentation/LocalizationManager.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

#include "platform/Ui.h"

namespace cw {

namespace {

// The search goes on behind the inserted text, so an argument that itself contains "{0}" is not
// filled again. `from` must not be empty, as that would match at every position.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string FindFont(const std::string& directory, const char* file) {
  // Every run's scene asks again, on every thread: a font once found is not looked for on disk again.
  static std::mutex mutex;
  static std::map<std::pair<std::string, std::string>, std::string> found;
  const std::lock_guard lock(mutex);
  std::pair<std::string, std::string> wanted{directory, file};
  if (auto it = found.find(wanted); it != found.end()) return it->second;
  namespace fs = std::filesystem;
  const std::string places[] = {directory, "/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto"};
  for (const std::string& place : places) {
    if (place.empty()) continue;
    const fs::path path = fs::path(place) / file;
    std::error_code error;
    // Only a hit is kept: a file missing now is looked for again on the next call. With the
    // error_code overload an unreadable place counts as a miss instead of throwing.
    if (fs::exists(path, error)) return found.emplace(std::move(wanted), path.string()).first->second;
  }
  return file;  // the window reports a missing font when it draws
}

LocalizationManager* LocalizationManager::Instance() { return Engine::CurrentInstance<LocalizationManager>(); }

void LocalizationManager::Awake() {
  Engine& engine = GetEngine();
  if (!engine.ClaimInstanceOrDestroy(*this)) return;
  engine.DontDestroyOnLoad(GetNode());
  // The table goes in before Activate below, which looks for the language among the table's
  // columns and takes English when it is not there.
  if (!stringsPath.empty()) service_->UseTable(LocalizationService::SharedTable(stringsPath, engine.log));
  if (!europeanFont.IsSet()) europeanFont = Asset(FindFont(fontsDirectory, "NotoSans-Regular.ttf"));
  // Han glyphs differ between the languages: each gets its own face of the collection.
  const std::string cjk = FindFont(fontsDirectory, "NotoSansCJK-Regular.ttc");
  cjkFont_[0] = Asset(cjk + "#2");  // simplified Chinese
  cjkFont_[1] = Asset(cjk + "#0");  // Japanese
  cjkFont_[2] = Asset(cjk + "#1");  // Korean
  currentLanguage = service_->CurrentLanguage(engine.Prefs());
  service_->Activate(engine.Prefs());
}

void LocalizationManager::KeepMadeTextsFor(const std::string& language) {
  if (language == madeLanguage_ && madeTable_ == service_->Table()) return;
  // lastMade_ and previousMade_ may keep their old values: Translated checks them against the size
  // of made_ and compares key and argument before using an entry.
  made_.clear();
  nextMade_ = 0;
  ++generation_;
  madeLanguage_ = language;
  madeTable_ = service_->Table();
}

void LocalizationManager::KeepLanguageFresh(const Preferences& prefs) {
  if (prefs.Revision() == freshRevision_ && madeTable_ == service_->Table()) return;
  const std::string& language = service_->CachedLanguage(prefs);
  if (currentLanguage != language) currentLanguage = language;
  KeepMadeTextsFor(language);
  cjkFace_ = language == "Chinese" ? 0 : language == "Japanese" ? 1 : language == "Korean" ? 2 : -1;
  freshRevision_ = prefs.Revision();
}

// The reference points into made_, where a later call may move or overwrite the entry, so callers
// copy the text at once.
const std::string& LocalizationManager::Translated(std::string_view key, std::string_view arg) {
  const Preferences& prefs = GetEngine().Prefs();
  KeepLanguageFresh(prefs);
  // The line mostly goes back and forth between two texts (the turn and an event's news).
  for (const std::size_t recent : {lastMade_, previousMade_}) {
    if (recent < made_.size() && made_[recent].key == key && made_[recent].arg == arg) {
      previousMade_ = lastMade_;
      lastMade_ = recent;
      return made_[recent].text;
    }
  }
  for (std::size_t i = 0; i < made_.size(); ++i) {
    if (made_[i].key == key && made_[i].arg == arg) {
      previousMade_ = lastMade_;
      lastMade_ = i;
      return made_[i].text;
    }
  }
  previousMade_ = lastMade_;
  MadeText made{std::string(key), std::string(arg), Finish(service_->GetText(key, prefs), key, arg)};
  constexpr std::size_t kMadeTexts = 16;
  if (made_.size() < kMadeTexts) {
    lastMade_ = made_.size();
    return made_.emplace_back(std::move(made)).text;
  }
  // All 16 slots are in use and are replaced in turn: the 17th text takes slot 0, the 18th slot 1,
  // and slot 15 is followed by slot 0 again.
  lastMade_ = nextMade_;
  MadeText& slot = made_[nextMade_];
  nextMade_ = (nextMade_ + 1) % kMadeTexts;
  slot = std::move(made);
  return slot.text;
}

std::string LocalizationManager::GetTranslatedText(std::string_view key, std::string_view arg) {
  return Translated(key, arg);
}

std::string LocalizationManager::GetTranslatedCount(std::string_view key, long long count) {
  const Preferences& prefs = GetEngine().Prefs();
  // madeLanguage_ and freshRevision_ stay untouched, so the next KeepLanguageFresh still notices a
  // changed language and drops the old texts.
  currentLanguage = service_->CachedLanguage(prefs);
  return Finish(service_->GetCountedText(key, count, prefs), key, std::to_string(count));
}

// Texts are shown as written: full-width punctuation carries its own spacing, and a Chinese
// comma is a Chinese comma.
std::string LocalizationManager::Finish(std::string text, std::string_view key, std::string_view arg) {
  if (text.empty()) return std::string(key);  // no translation: the key itself, no argument
  ReplaceAll(text, "{0}", arg);
  return text;
}

void LocalizationManager::GetTranslatedText(UiElement* textField, std::string_view key, std::string_view arg) {
  if (textField == nullptr) return;
  textField->key = key;
  textField->argument = arg;
  textField->text = Translated(key, arg);  // a copy into the room the text had: no allocation
  // FreshFont is enough here because Translated has just brought the face up to date.
  textField->font = FreshFont();
}

void LocalizationManager::GetTranslatedCount(UiElement* textField, std::string_view key, long long count) {
  if (textField == nullptr) return;
  textField->key = key;
  textField->argument = std::to_string(count);
  textField->text = GetTranslatedCount(key, count);
  // The counted text does not work out the face, so this needs GetFont, which refreshes it first.
  textField->font = GetFont();
}

Asset LocalizationManager::GetFont() {
  KeepLanguageFresh(GetEngine().Prefs());
  return FreshFont();
}

void LocalizationManager::ChangeLanguage(Language language) {
  ChangeLanguage(LanguageName(static_cast<int>(language)));
}

void LocalizationManager::ChangeLanguage(std::string_view languageName) {
  // Copied before currentLanguage is overwritten, since the view passed in may point into that
  // very string.
  const std::string name(languageName);
  currentLanguage = name;
  // Stored first, because the lookups in the loop below read the language from the preferences.
  // The service writes the labels' texts with "{0}" unfilled; the loop then fills in their
  // arguments.
  service_->SetCurrentLanguage(name, GetEngine().Prefs());
  // Fixed labels take the new language's font too, not only its words.
  for (UiElement* label : service_->FixedLabels())
    GetTranslatedText(label, std::string(label->key), std::string(label->argument));
  OnLanguageChanged(name);
}

void LocalizationManager::OnLanguageChanged(const std::string& language) {
  if (LanguageChanged.SubscriberCount() == 0) return;
  LanguageChanged.Raise(this, LanguageEventArgs{language});
}

}  // namespace cw
