#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Engine.h"
#include "platform/Events.h"
#include "presentation/Language.h"
#include "presentation/LocalizationService.h"

namespace cw {

struct LanguageEventArgs {
  std::string Language;  // NOLINT: the record's field name
};

// The translation facade: every text the game shows goes through it. It also
// picks the font of the language and tells the open panels to redraw.
class LocalizationManager : public Behaviour {
 public:
  static LocalizationManager* Instance();
  void Awake() override;

  // The translation of `key` with "{0}" filled by `arg`, into the element (with the language's font).
  void GetTranslatedText(UiElement* textField, std::string_view key, std::string_view arg);
  std::string GetTranslatedText(std::string_view key, std::string_view arg);
  // The same for a text that counts `count` things: "{0}" is the count, and the form is the one the
  // language's plural rules choose for it ("1 step", "2 steps"; "1 шаг", "2 шага", "5 шагов"),
  // where the table gives one; else the key's own text.
  void GetTranslatedCount(UiElement* textField, std::string_view key, long long count);
  std::string GetTranslatedCount(std::string_view key, long long count);
  Asset GetFont();
  // Moves on whenever the language or the table texts are made from does: while it stands, a key and
  // argument make the same text in the same font as when they were last put into an element.
  std::uint64_t TextGeneration() {
    KeepLanguageFresh(GetEngine().Prefs());
    return generation_;
  }
  void ChangeLanguage(Language language);
  // By the service's name: the options' languages and the development one.
  void ChangeLanguage(std::string_view name);
  virtual void OnLanguageChanged(const std::string& language);

  Asset europeanFont;
  std::string currentLanguage;
  Event<LanguageEventArgs> LanguageChanged;

  // Layout: the table file and where the fonts are.
  std::string stringsPath;
  std::string fontsDirectory;

  LocalizationService& Service() { return *service_; }

 private:
  std::string Finish(std::string text, std::string_view key, std::string_view arg);
  // The text of `key` with `arg`, as made the first time it was asked for in this language and table.
  const std::string& Translated(std::string_view key, std::string_view arg);
  // Forgets the texts made so far when the language or the table has changed since they were made.
  void KeepMadeTextsFor(const std::string& language);
  // Works the language, its made texts and its font out again only when the store or the table has
  // changed since they were last worked out: the status line asks for a text on every tap.
  void KeepLanguageFresh(const Preferences& prefs);
  // The font of the language as last worked out.
  Asset FreshFont() const { return cjkFace_ < 0 ? europeanFont : cjkFont_[static_cast<std::size_t>(cjkFace_)]; }

  // The texts made last, for one language and table: the status line asks for the same few again
  // and again, each of which would otherwise be looked up, copied and filled in anew.
  struct MadeText {
    std::string key, arg, text;
  };
  std::vector<MadeText> made_;
  std::size_t nextMade_ = 0;      // the one replaced next once all are in use
  std::size_t lastMade_ = 0;      // the one given last, asked for again most often
  std::size_t previousMade_ = 0;  // the one given before it
  std::string madeLanguage_;
  std::shared_ptr<const StringTable> madeTable_;  // held, so another table never takes its address

  std::unique_ptr<LocalizationService> service_ = std::make_unique<LocalizationService>();
  Asset cjkFont_[3];  // Chinese, Japanese, Korean faces
  // The store's revision the language was last worked out for (revisions are never reused; 0: never),
  // and the face of cjkFont_ it is shown in (-1: europeanFont).
  std::uint64_t freshRevision_ = 0;
  int cjkFace_ = -1;
  std::uint64_t generation_ = 0;
};

// The fonts: Noto Sans for the European scripts and the matching face of
// Noto Sans CJK, found in `directory` or where Debian installs them.
std::string FindFont(const std::string& directory, const char* file);

}  // namespace cw
