#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "online/ADsManager.h"
#include "platform/Engine.h"

namespace cw {

// What the menu checks whenever it opens or the game comes back to the foreground, beyond its
// counters: the energy restored while away, the daily gift, a video reward still owed. The
// services that know them plug in here; by default there is nothing to check.
class MenuDueChecks {
 public:
  virtual ~MenuDueChecks() = default;
  virtual void CheckEnergyForTime(class MenuManager& /*menu*/) {}
  virtual void CheckDailyReward(class MenuManager& /*menu*/) {}
  virtual void GiveRewardBonus(class MenuManager& /*menu*/) {}
  // Whether a video for coins and energy is ready to be shown.
  virtual bool CoinsAndEnergyVideoLoaded() const { return false; }
};

// The main menu: the player's coins, energy and level, the buttons that open
// the panels (set-up, shop, heroes, options, rate), the dialog and the reward
// offer, the checks due whenever the menu opens or the game returns to the
// foreground, and the menu part of the tutorial.
class MenuManager final : public Behaviour {
 public:
  static MenuManager* Instance();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Refreshes the coins; a change other than 0 floats as "+N" or "-N" over them.
  void ChangeCoinsCount(int value);
  void ChangeExperienceAmount();
  // Refreshes the energy ("c/max"); a change other than 0 floats over it.
  void ChangeEnergyCount(int value);
  void OpenSuggestRewardPanel(const std::string& type);
  void ShowDialogPanel(const std::string& dialogText, const std::string& buttonText);
  // Hides (or shows again) the menu's buttons and counters around `button`,
  // which pulses while the rest is hidden; then shows and hides the panels given.
  void HideOrShowUI(bool hide, const Ref<Node>& button, const std::vector<Ref<Node>>& panelsToActivate = {},
                    const std::vector<Ref<Node>>& panelsToDisactivate = {});
  // The checks due when the menu opens or the game comes back to the foreground.
  void CheckAll();
  // The game lost (false) or regained (true) the foreground.
  void OnFocus(bool hasFocus) override;

  // Buttons.
  void PlayButton();
  void OptionsButton();
  void HeroesButton();
  void ShopButton();
  void BackButton(const Ref<Node>& panel);
  void OpenPanel(const Ref<Node>& panel);
  void SkipTutorialButton();
  void PlayTutorialButton();
  void WatchRewardVideo();
  void OpenShopOnSpecificTab();
  void GetMoreEnergyButton();
  void GetMoreCoinsButton();
  void RateButton();
  void QuitButton();
  void ContinueRunButton();
  void AbandonRunButton();

  // Panels and elements, set when the menu is laid out.
  Ref<Node> optionsPanel, optionsButton, startGamePanel, startGameButton, shopPanel, shopButton, heroesPanel,
      heroesButton, dailyBonusPanel, dialogPanel, playTutorialPanel, ratePanel, rateButton, quitPanel, resumePanel,
      quitButton;
  Ref<Node> energyResetTimerPanel, energyText, energyResetTimerText, experiencePanel, energyPanel, coinsPanel;
  Ref<Node> getMoreEnergyButton, getMoreEnergyVideoButton, getMoreCoinsVideoButton;
  Ref<Node> addEnergyText, coinsText, addCoinsText, experienceText, currentLevelText, experienceProgress;
  Ref<Node> suggestRewardPanel, suggestRewardText, getRewardHealPotionPanel;
  Ref<Node> infoPanel, startInfoPanel, startGameInfoPanel, shopMask, startGameMask;
  // shop1InfoPanel ... shop11InfoPanel: shopInfoPanels[0] is shop1InfoPanel.
  std::vector<Ref<Node>> shopInfoPanels;
  Ref<Node> ShopInfoPanel(int number) const;

  std::vector<Ref<Node>> shopItems;  // shop entries registered by the shop, unsubscribed at the end
  int levelToShowTorchTutorial = 7;
  int levelToShowScrollTutorial = 10;
  int levelToShowAntidoteTutorial = 13;
  bool isChecked = false;
  bool checkDailyReward = false;
  std::string currentRewardType = "energy";
  // Set by the shop: opens it on the tab for "energy" or "coins".
  std::function<void(const std::string&)> onOpenShopTab;
  MenuDueChecks* dueChecks = nullptr;  // null: nothing beyond the counters
  // Set by the set-up panel: heroes or items in the profile changed (a purchase, a free item).
  std::function<void()> onProfileItemsChanged;

  static constexpr float kExperienceBarWidth = 230.0F;

 private:
  Routine Pulse(Ref<Node> button);
  void StartPulse(const Ref<Node>& button);
  void StopPulse(const Ref<Node>& button);
  void FloatLabel(const Ref<Node>& label, const std::string& text, bool gain);
  void StartRun(int tutorialStage);
  // An interrupted run is offered before anything else; false when there is none.
  bool OfferInterruptedRun();
  void ShowRateRequest();
  // A video for coins or energy (at once in a development build; else the no-connection dialog
  // when none is loaded).
  void ShowVideoFor(ADsManager::RewardType type);
  std::vector<Ref<Node>> pulsing_;
  std::vector<glm::vec2> baseSizes_;
  std::vector<RoutineHandle> pulseRoutines_;
};

}  // namespace cw
