/*
 * Keeps the options panel's language and volume controls in step with the stored language index
 * and the audio manager. Awake seeds the sliders, attaches their handlers and fills the language
 * table, then SetLanguage picks an index and ApplyLanguage puts it into effect. Later changes come
 * in through the arrow buttons and the slider callbacks. The index doubles as the key of
 * LanguageList and as the value saved in the preferences.
 */
#include "menus/OptionsManager.h"

#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "presentation/LocalizationManager.h"
#include "presentation/Translation.h"

namespace cw {

namespace {
constexpr const char* kIndexKey = "CurrentLanguageIndex";
}

void OptionsManager::Awake() {
  soundVolume = soundSlider ? soundSlider->GetUi() : nullptr;
  musicVolume = musicSlider ? musicSlider->GetUi() : nullptr;
  // Levels are held already scaled by the multiplier, so dividing undoes it: level 0.4 with
  // multiplier 0.8 puts the slider at 0.5. The test for a positive multiplier also guards the
  // division.
  if (const AudioManager* audio = AudioManager::Instance(); audio != nullptr && audio->soundMultipier > 0.0F) {
    if (soundVolume != nullptr) soundVolume->value = audio->soundLevel / audio->soundMultipier;
    if (musicVolume != nullptr) musicVolume->value = audio->musicLevel / audio->soundMultipier;
  }
  // Handlers are attached after the sliders got their values, so the seeding above cannot come
  // back as a volume change.
  if (soundVolume != nullptr) soundVolume->onValueChanged = [this](float) { OnSoundVolumeChange(); };
  if (musicVolume != nullptr) musicVolume->onValueChanged = [this](float) { OnMusicVolumeChange(); };
  // Must run before SetLanguage, which ends in a lookup in this table.
  for (int i = 0; i < kLanguageCount; ++i) LanguageList[i] = static_cast<Language>(i);
  SetLanguage();
}

void OptionsManager::SetLanguage() {
  Preferences& prefs = GetEngine().Prefs();
  LocalizationManager* l10n = LocalizationManager::Instance();
  // The development language is set on the command line and stays until a step picks another.
  const bool pseudo = l10n != nullptr && l10n->Service().CurrentLanguage(prefs) == kPseudoLanguage;
  // Until this key exists the launch counts as the first one, so a stored index is ignored and the
  // language is detected again.
  if (prefs.HasKey("FirstTutorial")) {
    int index = prefs.GetInt(kIndexKey, 1);
    if (index < 0 || index >= kLanguageCount) {
      GetEngine().log.Warning("Stored language index " + std::to_string(index) + " is not a language; English");
      index = 1;
      prefs.SetInt(kIndexKey, index);
    }
    currentLanguageIndex = index;
  } else {
    // The first launch: start in the device's language when it is one of ours.
    currentLanguageIndex = 1;
    if (l10n != nullptr) {
      const std::string device = l10n->Service().CurrentLanguage(prefs);
      for (int i = 0; i < kLanguageCount; ++i) {
        // Without a match the index stays 1, the same fallback as for a bad stored index.
        if (LanguageName(i) == device) currentLanguageIndex = i;
      }
    }
    prefs.SetInt(kIndexKey, currentLanguageIndex);
    SetShown(okButton, true);
  }
  // With the development language active only the label is refreshed; the service is not switched.
  ApplyLanguage(!pseudo);
}

void OptionsManager::ApplyLanguage(bool change) {
  currentLanguage = LanguageList[currentLanguageIndex];
  LocalizationManager* l10n = LocalizationManager::Instance();
  if (l10n != nullptr && change) l10n->ChangeLanguage(currentLanguage);
  if (Node* text = languageText.Get()) {
    GetTranslatedText(text, "language_" + std::string(LanguageName(static_cast<int>(currentLanguage))));
  }
}

void OptionsManager::StepLanguage(int step) {
  AudioManager::PlayButtonClick();
  const int count = static_cast<int>(LanguageList.size());
  // The remainder of a negative number is negative in C++, hence the second addition: with 5
  // languages, stepping back from 0 gives -1, then 4. LanguageList must be filled by now, since
  // its size is the divisor.
  currentLanguageIndex = ((currentLanguageIndex + step) % count + count) % count;
  GetEngine().Prefs().SetInt(kIndexKey, currentLanguageIndex);
  ApplyLanguage();
}

void OptionsManager::NextLanguageButton() { StepLanguage(1); }
void OptionsManager::PreviousLanguageButton() { StepLanguage(-1); }

float OptionsManager::SnapVolume(float value) {
  if (value < 0.1F) return 0.0F;
  if (value > 0.9F) return 1.0F;
  return value;
}

void OptionsManager::OnSoundVolumeChange() {
  if (AudioManager* audio = AudioManager::Instance(); audio != nullptr && soundVolume != nullptr) {
    // Only the level sent to the audio manager is snapped; the slider keeps its position. A slider
    // at 0.05 gives 0, one at exactly 0.1 passes unchanged.
    audio->SetSoundLevel(SnapVolume(soundVolume->value));
  }
}

void OptionsManager::OnMusicVolumeChange() {
  if (AudioManager* audio = AudioManager::Instance(); audio != nullptr && musicVolume != nullptr) {
    audio->SetMusicLevel(SnapVolume(musicVolume->value));
  }
}

void OptionsManager::CloseButton() {
  AudioManager::PlayButtonClick();
  GetNode().SetActive(false);
  // The tutorial offer comes up after each close for as long as the key is missing.
  if (!GetEngine().Prefs().HasKey("FirstTutorial")) SetShown(playTutorialPanel, true);
}

}  // namespace cw
