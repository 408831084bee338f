#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Character.h"
#include "platform/Engine.h"
#include "platform/TimeSource.h"

namespace cw {

namespace menus {
class LevelParameters;
}

// The set-up panel before a run: the hero carousel, the bonus items to carry,
// the difficulty of a quick run and the level list; its start pays and loads the run.
class StartGameManager final : public Behaviour {
 public:
  static constexpr int kHeroCount = 6;
  static constexpr int kBonusCount = 4;

  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;

  void ChangeCharacterInfo();
  void ChangeText();
  void UpdateBonuses();
  void UpdateBonus(bool useBonus, const Ref<Node>& bonusToggle, const Ref<Node>& bonusCountText, int bonusCount);
  void ChangeBonusTextColor(const Ref<Node>& bonusCountText, int count);
  void ChangeBonusState(bool useBonus, const Ref<Node>& bonusToggle, const Ref<Node>& bonusAnimation,
                        const Ref<Node>& bonusCountText, int bonusCount);

  // Buttons.
  void NextHeroButton();
  void PreviousHeroButton();
  void OpenHeroInShopButton();
  void UseBonus(int bonusID);
  void ToggleHardMode();
  void ToggleMediumMode();
  void ToggleEasyMode();
  void StartButton();
  // The panel's own start button: plays the difficulty its toggles show.
  void StartSelectedModeButton();
  void OpenShop(const std::string& tab);
  void SheduleNotification();

  // The vertical list position that shows `levelID` among `cardCount` cards (1 is the top).
  static float ScrollPositionFor(int levelID, int cardCount);

  // Display, set by the layout.
  Ref<Node> characterName, characterSpecialAbility, characterMovementRate, characterDamageRatio, characterImage,
      lockImage;
  std::array<Asset, kHeroCount> characterImageSprites;
  std::vector<menus::LevelParameters*> startButtons;  // the cards, in list order
  Ref<Node> chooseLevelPanel, startGamePanel, chooseLevelMask;
  Ref<Node> startButton;  // the panel's own start, greyed like the cards while the shown hero is not owned
  std::array<Ref<Node>, kBonusCount> bonusCountText, bonusToggle, bonusAnimation;
  // Difficulty toggles (Hard, Medium, Easy by GameMode value), drawn lit when chosen.
  std::array<Ref<Node>, 3> modeToggles;

  bool useBonus1 = false, useBonus2 = false, useBonus3 = false, useBonus4 = false;
  bool loadSceneInProgress = false;
  int currentCharacterIndex = 0;
  Character currentCharacter;
  std::map<int, Character> CharacterList;  // NOLINT(readability-identifier-naming): the game's own name

  // Where the shop opens; the shop wires these. Without them only its panel shows.
  std::function<void(const std::string& tab)> onOpenShopTab;
  std::function<void(const std::string& heroName)> onOpenHeroOffer;
  static constexpr const char* kBonusTab = "bonus";

 private:
  bool& UseFlag(int bonusID);
  int BonusCount(int bonusID);
  void SetMode(int mode);
  void AdvanceItemTutorial(int bonusID);
  void FloatLabel(const Ref<Node>& label, const std::string& text);
  void FillCharacterList();
  int selectedMode_ = 2;  // Easy
  bool started_ = false;
  std::uint64_t languageToken_ = 0;
};

}  // namespace cw
