#include "presentation/LocalizationManager.h"

#include <filesystem>

#include "platform/Ui.h"

namespace cw {

namespace {

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string FindFont(const std::string& directory, const char* file) {
  namespace fs = std::filesystem;
  const std::string places[] = {directory, "/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto"};
  for (const std::string& place : places) {
    if (place.empty()) continue;
    const fs::path path = fs::path(place) / file;
    std::error_code error;
    if (fs::exists(path, error)) return path.string();
  }
  return file;  // the window reports a missing font when it draws
}

LocalizationManager* LocalizationManager::Instance() { return Engine::CurrentInstance<LocalizationManager>(); }

void LocalizationManager::Awake() {
  Engine& engine = GetEngine();
  if (!engine.ClaimInstanceOrDestroy(*this)) return;
  engine.DontDestroyOnLoad(GetNode());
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

std::string LocalizationManager::GetTranslatedText(std::string_view key, std::string_view arg) {
  const Preferences& prefs = GetEngine().Prefs();
  const std::string& language = service_->CachedLanguage(prefs);
  currentLanguage = language;
  std::string text = service_->GetText(key, prefs);
  if (text.empty()) return std::string(key);  // no translation: the key itself, no argument
  ReplaceAll(text, "{0}", arg);
  if (language == "Japanese" || language == "Chinese") {
    // Full-width punctuation gets room to breathe; only the comma changes character.
    ReplaceAll(text, "，", ", ");
    ReplaceAll(text, "。", "。 ");
    ReplaceAll(text, "、", "、 ");
    ReplaceAll(text, "！", "！ ");
    ReplaceAll(text, "？", "？ ");
    ReplaceAll(text, "：", "： ");
  }
  return text;
}

void LocalizationManager::GetTranslatedText(UiElement* textField, std::string_view key, std::string_view arg) {
  if (textField == nullptr) return;
  textField->key = key;
  textField->argument = arg;
  textField->text = GetTranslatedText(key, arg);
  textField->font = GetFont();
}

Asset LocalizationManager::GetFont() {
  const std::string& language = service_->CachedLanguage(GetEngine().Prefs());
  if (language == "Chinese") return cjkFont_[0];
  if (language == "Japanese") return cjkFont_[1];
  if (language == "Korean") return cjkFont_[2];
  return europeanFont;
}

void LocalizationManager::ChangeLanguage(Language language) {
  const std::string name(LanguageName(static_cast<int>(language)));
  currentLanguage = name;
  service_->SetCurrentLanguage(name, GetEngine().Prefs());
  // Fixed labels take the new language's font and punctuation too, not only its words.
  for (UiElement* label : service_->FixedLabels())
    GetTranslatedText(label, std::string(label->key), std::string(label->argument));
  OnLanguageChanged(name);
}

void LocalizationManager::OnLanguageChanged(const std::string& language) {
  if (LanguageChanged.SubscriberCount() == 0) return;
  LanguageChanged.Raise(this, LanguageEventArgs{language});
}

}  // namespace cw
