#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Character.h"
#include "platform/Engine.h"

namespace cw {

// The shop panel (energy packs and the four items, in tabs) and the heroes panel (one hero at a
// time with its figures and a buy button): one controller on each.
class ShopPanelManager final : public Behaviour {
 public:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

  void OpenShopDialog();
  void SetupShopDialog();
  void EnableItems();
  void BuyWithGoldButton(std::string itemID);
  // The free item of an item tutorial, taken from under its mask.
  void GetFreePotion();
  void ButtonClosePressed();
  void CloseDialog();
  void SelectTab(const Ref<Node>& tab);
  // The menu's "energy" and "coins" offers; there is nothing to sell for coins, so "coins" opens the items.
  void SelectTabFor(const std::string& rewardType);
  void ChooseHeroToBuy(const std::string& heroClass);
  // The previous (-1) or next (+1) hero of the roster, round the ends.
  void StepHero(int step);
  void AddOrRemoveBadge();
  void ChangeText();
  void Unsubscribe();
  // "+N" over the entry of item kind 1..4.
  void FloatBonusLabel(int kind, int count);

  Ref<Node> currentActiveTab;
  Ref<Node> energyPanel, coinsPanel, bonusPanel, otherPanel;
  Ref<Node> energyButton, coinsButton, bonusButton, otherButton;
  std::vector<Ref<Node>> addBonus;  // potion, antidote, scroll, torch
  Ref<Node> tutorialPotionMask, tutorialTorchMask, tutorialScrollMask, tutorialAntidoteMask;
  Ref<Node> buttonClose;
  std::vector<Ref<Node>> shopItemsList;  // heroes panel: entry 0 is the hero
  Ref<Node> heroClassText, movementRatingText, damageRatioText, abilityText;
  Ref<Node> heroImage;
  Ref<Node> saleBadge;
  std::string currentHeroString = "Mage";
  Character currentHero;
  bool returnToStartGamePanel = false;
  bool returnToHeroesPanel = false;
  bool wasOpenedBefore = false;

 private:
  void ShowTutorialMasks();
  void ShowTab(const Ref<Node>& tab);
  bool isSubscribed_ = false;
  std::uint64_t languageToken_ = 0;
};

}  // namespace cw
