/*
 * Fills one level card from its level data and the stars stored in the preferences, and starts
 * that level when the card is tapped. Start builds the picture once, and ChangeText runs again
 * whenever the language changes. CheckLevelUnlock may be called before or after Start: an early
 * call only records the lock, which Start then applies. A tap goes through ChooseLevel, which
 * hands the level to GameController before the set-up panel starts the run.
 */
#include "menus/LevelParameters.h"

#include <algorithm>

#include "core/GameController.h"
#include "menus/MenuManager.h"
#include "menus/StartGameManager.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "presentation/LocalizationManager.h"
#include "presentation/Translation.h"

namespace cw::menus {

namespace {

// Red, yellow and green, light enough to read at 4.5:1 on the card's dark bronze face.
constexpr Color kHardColour{255, 160, 150, 255};
constexpr Color kMediumColour{240, 232, 96, 255};
constexpr Color kEasyColour{120, 225, 120, 255};

// A missing node, or one without a UI element, is skipped, so a layout may leave parts out.
void Tint(const Ref<Node>& node, Color color) {
  if (Node* n = node.Get(); n != nullptr && n->GetUi() != nullptr) n->GetUi()->color = color;
}

}  // namespace

// A level never finished has no key and counts as 0 stars. A stored 5 is logged and read as 3, and
// the stored value itself stays as it is.
int LevelParameters::StoredStars(int levelID) {
  const int stars = GetEngine().Prefs().GetInt("Level" + std::to_string(levelID) + "Stars", 0);
  if (stars < 0 || stars > 3) {
    GetEngine().log.Warning("Level" + std::to_string(levelID) + "Stars holds " + std::to_string(stars) + "; shown as " +
                            std::to_string(std::clamp(stars, 0, 3)));
  }
  return std::clamp(stars, 0, 3);
}

void LevelParameters::Start() {
  // Set before CheckLevelUnlock is called below, which returns early on a card not yet built.
  built_ = true;
  const int stars = StoredStars(level.levelID);
  for (int i = 0; i < 3; ++i) {
    if (Node* slot = starSlots[i].Get(); slot != nullptr && slot->GetUi() != nullptr) {
      // With 2 stars, slots 0 and 1 are lit and slot 2 is empty.
      slot->GetUi()->sprite = i < stars ? starOn : starOff;
    }
  }
  // Painted before the unlock check, because a locked card then paints the same panel grey over
  // it.
  Tint(starsPanel, stars == 3 ? goldBackStars : backStars);
  CheckLevelUnlock(lockLevel_);
  // The tutorial card shows its cost bare: it is not taken from a level's budget.
  const std::string cost = std::to_string(level.energyCost);
  SetText(energyCostText, level.levelID == 0 ? cost : "-" + cost);
  SetText(rewardCoinsCountText, std::to_string(level.coinsReward));
  SetShown(pikeButton, level.pikeCount > 0);
  SetShown(webButton, level.webCount > 0);
  SetShown(portalButton, level.portalCount > 0);
  SetShown(poisonButton, level.poisonCount > 0);
  SetShown(ghostDamageButton, level.ghostDamage > 0);
  // Speed 1 shows no badge, unlike the counts above, which show from 1 up.
  SetShown(ghostSpeedButton, level.ghostSpeed > 1);
  ChangeText();
  // The token test keeps the card to one subscription.
  if (LocalizationManager* l10n = LocalizationManager::Instance(); l10n != nullptr && languageToken_ == 0) {
    // The callback holds a Ref and tests it, so it does nothing if the card is gone when the
    // language changes.
    Ref<Behaviour> self(this);
    languageToken_ = l10n->LanguageChanged.Subscribe([self](const Behaviour*, const LanguageEventArgs&) {
      if (auto* card = static_cast<LevelParameters*>(self.Get())) card->ChangeText();
    });
  }
}

void LevelParameters::OnDestroy() {
  if (languageToken_ == 0) return;
  if (LocalizationManager* l10n = LocalizationManager::Instance()) l10n->LanguageChanged.Unsubscribe(languageToken_);
  languageToken_ = 0;
}

void LevelParameters::ChangeText() {
  Node* difficulty = levelDifficultyText.Get();
  switch (level.gameMode) {
    case GameMode::Hard:
      GetTranslatedText(difficulty, "menu_difficulty_hard");
      Tint(levelDifficultyText, kHardColour);
      break;
    case GameMode::Medium:
      GetTranslatedText(difficulty, "menu_difficulty_medium");
      Tint(levelDifficultyText, kMediumColour);
      break;
    case GameMode::Easy:
      GetTranslatedText(difficulty, "menu_difficulty_easy");
      Tint(levelDifficultyText, kEasyColour);
      break;
  }
  // Level 0 is the tutorial and has a name instead of a number.
  if (level.levelID == 0) {
    GetTranslatedText(levelNameText.Get(), "menu_mode_tutorial");
  } else {
    GetTranslatedText(levelNameText.Get(), "menu_level_counter", std::to_string(level.levelID));
  }
}

void LevelParameters::CheckLevelUnlock(bool lockLevel) {
  lockLevel_ = lockLevel;
  if (!built_) return;  // the card's first build applies it
  UiElement* face = GetNode().GetUi();
  // The hero's lock makes the card untappable without the lock picture or the grey colours; those
  // belong to the missing star below.
  if (face != nullptr) face->interactable = !lockLevel;
  // Level 5 needs a star in Level4Stars. Levels 0 and 1 have no such condition.
  if (level.levelID > 1 && StoredStars(level.levelID - 1) == 0) {
    if (face != nullptr) face->interactable = false;
    SetShown(lockImage, true);
    SetShown(energyCostText, false);
    SetShown(energyImage, false);
    Tint(backgroundPanel, greyBack);
    Tint(starsPanel, greyBackStars);
    return;
  }
  SetShown(lockImage, false);
  SetShown(energyCostText, true);
  SetShown(energyImage, true);
  Tint(backgroundPanel, brownBack);
}

bool LevelParameters::IsTappable() const {
  const UiElement* face = GetNode().GetUi();
  return face != nullptr && face->interactable;
}

void LevelParameters::ChooseLevel() {
  AudioManager::PlayButtonClick();
  GameController* game = GameController::Instance();
  if (game == nullptr || panel == nullptr) {
    GetEngine().log.Warning("level card " + std::to_string(level.levelID) + ": no game state or set-up panel to start");
    return;
  }
  // A locked card cannot be pressed; a direct call must not get round its lock either.
  if (!IsTappable()) {
    GetEngine().log.Info("level card " + std::to_string(level.levelID) + " is locked; not started");
    return;
  }
  // A second tap while the first start loads must not overwrite the run it set up.
  if (panel->loadSceneInProgress) return;
  // The level must be set first, since StartButton starts the run without being given one.
  game->SetGameLevel(level);
  panel->StartButton();
}

void LevelParameters::ShowInfo(const std::string& key) {
  AudioManager::PlayButtonClick();
  if (MenuManager* menu = MenuManager::Instance()) menu->ShowDialogPanel(key, "Ok");
}

}  // namespace cw::menus
