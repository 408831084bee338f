/*
 * Drives the set-up panel where the player picks a hero, up to four items and a mode, then pays
 * for the run. Start restores the stored choices, and the hero buttons change the current hero and
 * redraw through ChangeCharacterInfo. Toggling an item only flips its use flag and the number on
 * display. Stock and energy are taken in StartButton, which makes its checks first, then stores
 * the whole payment in one batch and asks for the level to be loaded.
 */
#include "menus/StartGameManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "core/GameController.h"
#include "core/HeroOwnership.h"
#include "menus/EnergyManager.h"
#include "menus/LevelParameters.h"
#include "menus/MenuManager.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "presentation/ButtonFace.h"
#include "presentation/LocalizationManager.h"
#include "presentation/Translation.h"

namespace cw {

namespace {

constexpr Color kCountWhite{255, 255, 255, 255};
constexpr Color kCountEmpty{255, 120, 110, 255};  // a red that reads on the dark badge

// Indexed by item number minus one, so the order must match the use flags and counts: item 2 is
// the antidote, item 4 the torch.
const char* const kItemTutorialKeys[StartGameManager::kBonusCount] = {"StartGameTutorial", "AntidoteTutorial",
                                                                      "ScrollTutorial", "TorchTutorial"};

// Gives null both for an unset reference and for a node without a parent. The count texts use it
// to reach the badge they sit on.
Node* Parent(const Ref<Node>& node) {
  Node* n = node.Get();
  return n != nullptr ? n->Parent() : nullptr;
}

}  // namespace

// Maps a card to a scroll value running from 1 at the first card to 0 at the last. With 5 cards
// the step is 0.25, so level 2 gives 0.5 and level 4 gives 0. A list of fewer than two cards
// returns early, which also avoids dividing by zero.
float StartGameManager::ScrollPositionFor(int levelID, int cardCount) {
  if (cardCount < 2) return 1.0F;
  const float step = (100.0F / static_cast<float>(cardCount - 1)) / 100.0F;
  return std::clamp(1.0F - step * static_cast<float>(levelID), 0.0F, 1.0F);
}

void StartGameManager::FillCharacterList() {
  CharacterList.clear();
  GameController* game = GameController::Instance();
  // Without a game controller the list stays empty; the hero buttons fill it when they find it so.
  if (game == nullptr) return;
  for (int i = 0; i < kHeroCount; ++i) CharacterList[i] = game->GetCharacterByPlayerClass(static_cast<PlayerClass>(i));
}

void StartGameManager::Start() {
  started_ = true;
  Engine& e = GetEngine();
  FillCharacterList();
  int stored = e.Prefs().GetInt("lastChosenCharacter", 0);
  // The index also selects the hero's sprite, so a value out of range must not get past this
  // point.
  if (stored < 0 || stored >= kHeroCount) {
    e.log.Warning("lastChosenCharacter holds " + std::to_string(stored) + ", not a hero; the Warrior is shown");
    stored = 0;
  }
  currentCharacterIndex = stored;
  currentCharacter = CharacterList[currentCharacterIndex];
  ChangeCharacterInfo();

  const int levelID = e.Prefs().GetInt("currentLevelID", 0);
  const int cards = static_cast<int>(startButtons.size());
  // The lower bound of one card lets level 0 pass without a warning when no cards are registered.
  if (levelID < 0 || levelID >= std::max(cards, 1)) {
    e.log.Warning("currentLevelID holds " + std::to_string(levelID) + ", not a card of the list; it is clamped");
  }
  if (Node* list = chooseLevelPanel.Get(); list != nullptr && list->GetUi() != nullptr) {
    // The inner maximum keeps the upper limit from being -1 for an empty list, which std::clamp
    // does not allow. Only the scroll position uses the clamped level; the preference keeps its
    // value.
    list->GetUi()->value = ScrollPositionFor(std::clamp(levelID, 0, std::max(cards - 1, 0)), cards);
  }

  const std::string mode = e.Prefs().GetString("mode", "Easy");
  // The numbers are those SetMode takes: 0 hard, 1 medium, 2 easy. An unknown name falls to easy.
  // Only the button faces are set here; the game controller gets the mode through SetMode.
  selectedMode_ = mode == "Hard" ? 0 : mode == "Medium" ? 1 : 2;
  for (int m = 0; m < 3; ++m) {
    if (Node* toggle = modeToggles[static_cast<std::size_t>(m)].Get(); toggle && toggle->GetUi()) {
      SetButtonFace(*toggle, m == selectedMode_ ? ButtonFace::Bright : ButtonFace::Dark);
    }
  }

  // A token of 0 means not subscribed, which keeps the panel from subscribing twice.
  if (LocalizationManager* l10n = LocalizationManager::Instance(); l10n != nullptr && languageToken_ == 0) {
    // The handler holds a Ref instead of a bare pointer and tests it before each use of the panel.
    Ref<Behaviour> self(this);
    languageToken_ = l10n->LanguageChanged.Subscribe([self](const Behaviour*, const LanguageEventArgs&) {
      if (auto* manager = static_cast<StartGameManager*>(self.Get())) manager->ChangeText();
    });
  }
  UpdateBonuses();
}

void StartGameManager::OnEnable() {
  // Back from the shop: a hero or items bought meanwhile show at once.
  if (!started_) return;
  ChangeCharacterInfo();
  UpdateBonuses();
}

void StartGameManager::OnDestroy() {
  if (languageToken_ == 0) return;
  if (LocalizationManager* l10n = LocalizationManager::Instance()) l10n->LanguageChanged.Unsubscribe(languageToken_);
  // Back to 0, so a second call would not unsubscribe again.
  languageToken_ = 0;
}

// Redraws all that depends on the current hero. A hero that is not owned can still be looked at,
// but the lock is shown, the level cards are told so and the start button stops responding.
void StartGameManager::ChangeCharacterInfo() {
  const bool owned = IsHeroOwned(GetEngine().Prefs(), currentCharacter.GetPlayerClass());
  SetShown(lockImage, !owned);
  for (menus::LevelParameters* card : startButtons) {
    if (card != nullptr) card->CheckLevelUnlock(!owned);
  }
  if (Node* start = startButton.Get(); start != nullptr && start->GetUi() != nullptr) {
    start->GetUi()->interactable = owned;
  }
  if (Node* image = characterImage.Get(); image != nullptr && image->GetUi() != nullptr) {
    // Relies on the index being below the hero count, which Start's check and the wrap-around in
    // the hero buttons ensure.
    image->GetUi()->sprite = characterImageSprites[static_cast<std::size_t>(currentCharacterIndex)];
  }
  ChangeText();
}

void StartGameManager::ChangeText() {
  GetTranslatedText(characterName.Get(), currentCharacter.Name());
  GetTranslatedText(characterSpecialAbility.Get(), currentCharacter.SpecialDescription());
  GetTranslatedText(characterMovementRate.Get(), "steps_counter", std::to_string(currentCharacter.MovementRate()));
  // The number shown runs against the ratio: a damage ratio of 1 reads as defence 3, a ratio of 3
  // as defence 1.
  GetTranslatedText(characterDamageRatio.Get(), "defence_counter", std::to_string(4 - currentCharacter.DamageRatio()));
}

// Returns a reference so that UseBonus can flip the flag in place. Any number other than 1 to 3
// lands on the fourth flag, so callers check the range first.
bool& StartGameManager::UseFlag(int bonusID) {
  switch (bonusID) {
    case 1:
      return useBonus1;
    case 2:
      return useBonus2;
    case 3:
      return useBonus3;
    default:
      return useBonus4;
  }
}

int StartGameManager::BonusCount(int bonusID) {
  GameController* game = GameController::Instance();
  // No game controller counts as an empty stock, which sends UseBonus to the shop.
  if (game == nullptr) return 0;
  switch (bonusID) {
    case 1:
      return game->Bonus1Count();
    case 2:
      return game->Bonus2Count();
    case 3:
      return game->Bonus3Count();
    default:
      return game->Bonus4Count();
  }
}

void StartGameManager::UpdateBonuses() {
  for (int id = 1; id <= kBonusCount; ++id) {
    const auto i = static_cast<std::size_t>(id - 1);
    const bool use = UseFlag(id);
    // A chosen item is still in stock until the run starts, so it is subtracted for display only:
    // 3 owned and one chosen shows 2.
    UpdateBonus(use, bonusToggle[i], bonusCountText[i], BonusCount(id) - (use ? 1 : 0));
  }
}

void StartGameManager::UpdateBonus(bool useBonus, const Ref<Node>& toggle, const Ref<Node>& countText, int count) {
  SetText(countText, std::to_string(count));
  ChangeBonusTextColor(countText, count);
  // The badge with the count and the chosen mark take turns: one is hidden while the other is
  // shown.
  if (Node* badge = Parent(countText)) badge->SetActive(!useBonus);
  SetShown(toggle, useBonus);
}

void StartGameManager::ChangeBonusTextColor(const Ref<Node>& countText, int count) {
  if (Node* text = countText.Get(); text != nullptr && text->GetUi() != nullptr) {
    text->GetUi()->color = count != 0 ? kCountWhite : kCountEmpty;
  }
}

// Plays the change after a tap. Here count is the full stock, with the chosen item still in it:
// with 3 owned, choosing floats "-1" and shows 2, and undoing it floats "+1" and shows 3.
void StartGameManager::ChangeBonusState(bool useBonus, const Ref<Node>& toggle, const Ref<Node>& animation,
                                        const Ref<Node>& countText, int count) {
  if (Node* badge = Parent(countText)) badge->SetActive(!useBonus);
  SetShown(toggle, useBonus);
  if (Node* label = animation.Get(); label != nullptr && label->GetAnimator() != nullptr) {
    label->GetAnimator()->SetTrigger(useBonus ? "removeBonus" : "addBonus");
  }
  FloatLabel(animation, useBonus ? "-1" : "+1");
  const int shown = useBonus ? count - 1 : count;
  SetText(countText, std::to_string(shown));
  ChangeBonusTextColor(countText, shown);
}

void StartGameManager::FloatLabel(const Ref<Node>& label, const std::string& text) {
  Node* node = label.Get();
  if (node == nullptr) return;
  SetText(label, text);
  node->SetActive(false);  // a label still floating starts again
  node->SetActive(true);
  // The label is passed as a parameter because a coroutine keeps copies of its parameters, while
  // captures would die with this temporary lambda at the first wait.
  StartRoutine([](Ref<Node> shown) -> Routine {
    co_await Wait(1.0);
    SetShown(shown, false);
  }(label));
}

void StartGameManager::NextHeroButton() {
  AudioManager::PlayButtonClick();
  currentCharacterIndex = (currentCharacterIndex + 1) % kHeroCount;
  if (CharacterList.empty()) FillCharacterList();
  currentCharacter = CharacterList[currentCharacterIndex];
  ChangeCharacterInfo();
}

void StartGameManager::PreviousHeroButton() {
  AudioManager::PlayButtonClick();
  // Adding the hero count less one steps back without going negative: from 0 it lands on the last
  // hero.
  currentCharacterIndex = (currentCharacterIndex + kHeroCount - 1) % kHeroCount;
  if (CharacterList.empty()) FillCharacterList();
  currentCharacter = CharacterList[currentCharacterIndex];
  ChangeCharacterInfo();
}

void StartGameManager::OpenHeroInShopButton() {
  AudioManager::PlayButtonClick();
  MenuManager* menu = MenuManager::Instance();
  SetShown(startGamePanel, false);
  if (menu != nullptr) SetShown(menu->heroesPanel, true);
  if (onOpenHeroOffer) onOpenHeroOffer(currentCharacter.Name());
}

// The panel's own callback goes first; the menu's is used only when that one is not set, so the
// tab is never opened twice.
void StartGameManager::OpenShop(const std::string& tab) {
  MenuManager* menu = MenuManager::Instance();
  SetShown(startGamePanel, false);
  if (menu != nullptr) SetShown(menu->shopPanel, true);
  if (onOpenShopTab) {
    onOpenShopTab(tab);
  } else if (menu != nullptr && menu->onOpenShopTab) {
    menu->onOpenShopTab(tab);
  }
}

void StartGameManager::UseBonus(int bonusID) {
  AudioManager::PlayButtonClick();
  if (bonusID < 1 || bonusID > kBonusCount) {
    GetEngine().log.Warning("UseBonus(" + std::to_string(bonusID) + "): there are items 1 to 4 only");
    return;
  }
  const int count = BonusCount(bonusID);
  // With nothing in stock the tap leads to the shop instead, and the flag stays as it was.
  if (count <= 0) return OpenShop(kBonusTab);
  bool& use = UseFlag(bonusID);
  use = !use;
  const auto i = static_cast<std::size_t>(bonusID - 1);
  ChangeBonusState(use, bonusToggle[i], bonusAnimation[i], bonusCountText[i], count);
  AdvanceItemTutorial(bonusID);
}

// Moves the item's tutorial on after a tap, whether it chose the item or put it back. The number
// must be 1 to 4, as it indexes the key table.
void StartGameManager::AdvanceItemTutorial(int bonusID) {
  Preferences& prefs = GetEngine().Prefs();
  MenuManager* menu = MenuManager::Instance();
  const char* key = kItemTutorialKeys[bonusID - 1];
  if (bonusID == 1) {
    // For the first item the mere presence of the key marks the step as done. The first tap writes
    // it and moves the mask from the items to the level list.
    if (prefs.HasKey(key)) return;
    prefs.SetInt(key, 1);
    if (menu != nullptr) SetShown(menu->startGameMask, false);
    SetShown(chooseLevelMask, true);
    return;
  }
  // The other items count stages: only stage 4 moves on, to 5. A missing key reads as 0 and is
  // left alone.
  if (prefs.GetInt(key, 0) != 4) return;
  prefs.SetInt(key, 5);
  if (menu != nullptr) SetShown(menu->startGameMask, false);
}

// Takes 0 to 2 only, since the mode indexes the name table. Without a game controller nothing is
// stored and the buttons keep their faces.
void StartGameManager::SetMode(int mode) {
  GameController* game = GameController::Instance();
  if (game == nullptr) return;
  static const char* const kNames[] = {"Hard", "Medium", "Easy"};
  if (mode == 0) game->SetGameModeToHard();
  if (mode == 1) game->SetGameModeToMedium();
  if (mode == 2) game->SetGameModeToEasy();
  // These names are what Start compares against when it restores the mode.
  GetEngine().Prefs().SetString("mode", kNames[mode]);
  selectedMode_ = mode;
  for (int m = 0; m < 3; ++m) {
    if (Node* toggle = modeToggles[static_cast<std::size_t>(m)].Get(); toggle && toggle->GetUi()) {
      SetButtonFace(*toggle, m == mode ? ButtonFace::Bright : ButtonFace::Dark);
    }
  }
}

void StartGameManager::ToggleHardMode() { SetMode(0); }
void StartGameManager::ToggleMediumMode() { SetMode(1); }
void StartGameManager::ToggleEasyMode() { SetMode(2); }

void StartGameManager::StartSelectedModeButton() {
  // Applied again before starting, because StartButton takes the energy cost from the game
  // controller's current mode.
  SetMode(selectedMode_);
  StartButton();
}

void StartGameManager::StartButton() {
  AudioManager::PlayPlayButtonClick();
  // A second press while the level is loading would otherwise pay for the run twice.
  if (loadSceneInProgress) return;
  Engine& e = GetEngine();
  GameController* game = GameController::Instance();
  MenuManager* menu = MenuManager::Instance();
  if (game == nullptr) {
    e.log.Warning("start: no game state; the run is not started");
    return;
  }
  const PlayerClass hero = currentCharacter.GetPlayerClass();
  if (!IsHeroOwned(e.Prefs(), hero)) {
    e.log.Info("start: the " + currentCharacter.Name() + " is not owned; the run is not started");
    return;
  }
  const int cost = game->currentModeEnergyCost;
  const int charge = game->EnergyCharge();
  // A charge equal to the cost is enough. Up to here nothing has been taken, so each early return
  // leaves energy and items untouched.
  if (charge < cost) {
    if (menu != nullptr) menu->OpenSuggestRewardPanel("energy");
    e.GetAnalytics().LogEvent("StartLevelWhenNotEnoughtEnergy");
    return;
  }

  // Pointers to the controller's four flags, in item order, let the loop below set them by number.
  bool* const runFlags[kBonusCount] = {&game->startWithBonus1, &game->startWithBonus2, &game->startWithBonus3,
                                       &game->startWithBonus4};
  bool carried[kBonusCount] = {};
  // What the run costs and what it carries are stored together, or neither is.
  std::optional<PreferencesBatch> paying(std::in_place, e.Prefs());
  for (int id = 1; id <= kBonusCount; ++id) {
    if (!UseFlag(id)) continue;
    // The count may have gone since the toggle was set: carry only what is there.
    if (BonusCount(id) <= 0) {
      e.log.Warning("start: item " + std::to_string(id) + " was chosen but none is left; it stays home");
      continue;
    }
    *runFlags[id - 1] = true;
    carried[id - 1] = true;
    // Called with an argument these change the stock; without one, as in BonusCount, they read it.
    if (id == 1) game->Bonus1Count(-1);
    if (id == 2) game->Bonus2Count(-1);
    if (id == 3) game->Bonus3Count(-1);
    if (id == 4) game->Bonus4Count(-1);
  }

  const int cap = game->MaxEnergyCharge();
  // The restore clock starts when the charge first drops below the cap; a
  // charge above it (a gift) counts as full.
  if (charge >= cap && charge - cost < cap) {
    // With a cap of 20 and a cost of 5, a charge of 20 drops to 15 and starts the clock, while 25
    // drops to 20 and does not. A charge already below the cap leaves the running clock alone.
    e.Prefs().SetString(EnergyManager::kAnchorKey, FormatUtcMillis(e.RewardNow().time));
  }
  game->EnergyCharge(-cost);
  if (menu != nullptr && cost != 0) menu->ChangeEnergyCount(-cost);

  game->currentPlayerClass = hero;
  e.Prefs().SetInt("lastChosenCharacter", currentCharacterIndex);
  // Until the level is built the run exists only as what it cost: a game killed in between gives it back.
  std::string paid = std::string(keys::kRunPaidPrefix) + std::to_string(cost) + ":";
  // One digit for each item in order, after the cost: a run for 5 energy with items 1 and 3 stores
  // "5:1010" behind the prefix. Items chosen but no longer in stock count as 0.
  for (int id = 1; id <= kBonusCount; ++id) paid += carried[id - 1] ? '1' : '0';
  e.Prefs().SetString(keys::kRunInProgress, paid);
  // Ends the batch, so the payment and the record of it are written before the level is requested.
  paying.reset();

  loadSceneInProgress = true;
  game->OpenSelectedLevel(1.5, "PresceneLoader");
  SetShown(startGamePanel, false);
  if (menu != nullptr) {
    if (Node* play = menu->startGameButton.Get(); play != nullptr && play->GetUi() != nullptr) {
      play->GetUi()->interactable = false;
    }
  }
  // Read again after the payment. A charge still at or above the cap has nothing to restore, so no
  // notification is scheduled.
  const int after = game->EnergyCharge();
  if (after < cap) SheduleNotification();

  // Takes the item number minus one and reports what was really carried, not what was toggled.
  auto yesNo = [&](int i) { return std::string(carried[i] ? "True" : "False"); };
  e.GetAnalytics().LogEvent(
      analytics::kLevelStart,
      {{std::string(analytics::kParamCharacter), GameController::PlayerClassToString(static_cast<int>(hero))},
       {"LevelName", "Level " + std::to_string(e.Prefs().GetInt("currentLevelID", 0))},
       {"PotionBonus", yesNo(0)},
       {"AntidoteBonus", yesNo(1)},
       {"ScrollBonus", yesNo(2)},
       {"TorchBonus", yesNo(3)},
       {"CurrentEnergy", static_cast<long long>(after)}});
}

void StartGameManager::SheduleNotification() {
  // Without an energy manager no notification is planned and the start goes on.
  if (EnergyManager* energy = EnergyManager::Instance()) energy->SheduleNotification();
}

}  // namespace cw
