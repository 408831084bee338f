#pragma once

#include <map>

#include "platform/Engine.h"
#include "presentation/Language.h"

namespace cw {

// The options panel of the main menu: the language, sound and music volumes.
// On the very first launch it is also where the starting language is chosen.
class OptionsManager final : public Behaviour {
 public:
  using Language = cw::Language;

  // The panel's first opening in a menu visit.
  void Awake() override;
  void SetLanguage();
  void OnSoundVolumeChange();
  void OnMusicVolumeChange();
  void NextLanguageButton();
  void PreviousLanguageButton();
  void CloseButton();

  // Slider ends snap: below 0.1 is silent, above 0.9 is full.
  static float SnapVolume(float value);

  Ref<Node> soundSlider, musicSlider;
  UiElement* soundVolume = nullptr;
  UiElement* musicVolume = nullptr;
  Language currentLanguage = Language::english;
  Ref<Node> okButton;
  Ref<Node> languageText;       // shows the chosen language
  Ref<Node> playTutorialPanel;  // the menu's tutorial offer after the first choice
  std::map<int, Language> LanguageList;
  int currentLanguageIndex = 1;

 private:
  void StepLanguage(int step);
  void ApplyLanguage(bool change = true);
};

}  // namespace cw
