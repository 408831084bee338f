/*
 * Runs the main menu: its opening sequence, the counters for coins, energy and experience, the
 * guided tutorials, the reward videos and the offer to resume an interrupted run. Start runs the
 * due checks, then picks one thing to put before the player. Tutorial progress lives in preference
 * keys holding stage numbers, which Start, ShopButton and PlayButton each move forward, so the
 * guidance continues across visits and launches. The Change methods read their totals from
 * GameController, so a caller updates the profile first and then passes the difference to show.
 */
#include "menus/MenuManager.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/GameController.h"
#include "core/RunRecord.h"
#include "menus/EnergyManager.h"
#include "online/ADsManager.h"
#include "online/TAGsManager.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "presentation/Translation.h"

namespace cw {

namespace {

bool Has(Engine& e, const char* key) { return e.Prefs().HasKey(key); }

// A level without a stored result counts as 0 stars, which the callers read as not yet won.
int StarsOf(Engine& e, int level) { return e.Prefs().GetInt("Level" + std::to_string(level) + "Stars", 0); }

}  // namespace

MenuManager* MenuManager::Instance() { return Engine::CurrentInstance<MenuManager>(); }

// Hints are numbered from 1, so hint 6 is element 5. A number outside the list gives an empty Ref
// instead of reading past the end.
Ref<Node> MenuManager::ShopInfoPanel(int number) const {
  const auto i = static_cast<std::size_t>(number - 1);
  return number >= 1 && i < shopInfoPanels.size() ? shopInfoPanels[i] : Ref<Node>();
}

void MenuManager::Awake() {
  // Updates are asked for only by the instance that won the claim; a duplicate is destroyed
  // instead.
  if (GetEngine().ClaimInstanceOrDestroy(*this)) WantUpdates();
}

// The hub's corner buttons stay out from under the big panels, whose edges would cut them.
void MenuManager::Update() {
  const bool covered = IsShown(startGamePanel) || IsShown(shopPanel) || IsShown(heroesPanel);
  // The button is wrong exactly when it is shown while covered or hidden while uncovered, so
  // SetShown is called only on a change.
  if (IsShown(quitButton) == covered) SetShown(quitButton, !covered);
}

void MenuManager::Start() {
  Engine& e = GetEngine();
  // OnFocus may already have run the checks; the flag keeps them from running twice for one visit.
  if (!isChecked) CheckAll();
  shopItems.clear();
  AudioManager::SwitchToMenuBackgroundMusic();

  GameController* game = GameController::Instance();
  auto stage = [&](const char* key) { return e.Prefs().GetInt(key, 0); };
  // The branches go from most to least urgent, and one at most is taken. A refunded run returns
  // false here, so the guidance still follows it.
  if (OfferInterruptedRun()) {
    // The run comes first; the guidance waits for the next visit.
  } else if (!Has(e, "CompleteTutorial")) {
    // First launch: the language first; closing the options offers the tutorial.
    if (!Has(e, "FirstTutorial")) SetShown(optionsPanel, true);
    HideOrShowUI(true, startGameButton);
  } else if (stage("SecondTutorial") < 3) {
    // A stage of 2, left by a shop visit that was not finished, goes back to 1, and the guidance
    // starts again at the shop button. Stage 3 passes this branch.
    e.Prefs().SetInt("SecondTutorial", 1);
    HideOrShowUI(true, shopButton, {infoPanel, ShopInfoPanel(1)});
  } else {
    struct ItemTutorial {
      const char* key;
      int level;
      int hint;
    };
    // Each row names the item's key, the level that must have a star, and the shop hint shown in
    // the menu. ShopButton follows with the next number: 6 here leads to 7 there.
    const ItemTutorial items[] = {{"TorchTutorial", levelToShowTorchTutorial, 6},
                                  {"ScrollTutorial", levelToShowScrollTutorial, 8},
                                  {"AntidoteTutorial", levelToShowAntidoteTutorial, 10}};
    bool due = false;
    for (const ItemTutorial& item : items) {
      // Stage 1 still counts as due, so the hint returns on each visit until the shop is opened
      // and moves the stage to 2. The break leaves a second due item for a later visit.
      if (stage(item.key) <= 1 && StarsOf(e, item.level) > 0) {
        e.Prefs().SetInt(item.key, 1);
        HideOrShowUI(true, shopButton, {infoPanel, ShopInfoPanel(item.hint)});
        due = true;
        break;
      }
    }
    // The counter rises only when no item tutorial is due. The first such visit makes it 1 and
    // shows the plain menu; from the second on the set-up panel opens by itself.
    if (!due && game != nullptr && ++game->getInMenuCounter > 1) SetShown(startGamePanel, true);
  }
  ShowRateRequest();
  // No store page to rate on yet: the rate button stays hidden until the online tuning turns it on.
  SetShown(rateButton, false);
  // Coins and energy share one video: both buttons show while it is ready.
  const bool video = ADsManager::RewardedVideoLoaded(ADsManager::RewardType::coins) ||
                     (dueChecks != nullptr && dueChecks->CoinsAndEnergyVideoLoaded());
  SetShown(getMoreCoinsVideoButton, video);
  SetShown(getMoreEnergyVideoButton, video);
}

// Asks for a rating at five milestone levels, once for each. The AskRate key is written as the
// panel is shown, so closing the panel without rating does not bring the same question back. Once
// isRated exists, nothing is asked again.
void MenuManager::ShowRateRequest() {
  Engine& e = GetEngine();
  if (Has(e, "isRated")) return;
  std::stringstream list("6,20,30,40,50");
  for (std::string item; std::getline(list, item, ',');) {
    const int level = std::atoi(item.c_str());
    const std::string asked = "AskRate" + std::to_string(level);
    // With stars on both 6 and 20 and neither asked yet, one pass marks both and shows the one
    // panel.
    if (level > 0 && StarsOf(e, level) > 0 && !e.Prefs().HasKey(asked)) {
      e.Prefs().SetInt(asked, 1);
      SetShown(ratePanel, true);
    }
  }
}

void MenuManager::OnDestroy() { shopItems.clear(); }

void MenuManager::CheckAll() {
  isChecked = true;
  // A default object answers when no checks are attached, so the calls below need no null test.
  MenuDueChecks none;
  MenuDueChecks& checks = dueChecks != nullptr ? *dueChecks : none;
  // The restore runs before the counters are written, so they show the charge it left. The zeros
  // refresh the totals without floating a label.
  checks.CheckEnergyForTime(*this);
  ChangeEnergyCount(0);
  ChangeCoinsCount(0);
  ChangeExperienceAmount();
  Engine& e = GetEngine();
  // The daily gift waits until both tutorials have at least been started: the keys need only
  // exist, whatever their stage.
  if (Has(e, "FirstTutorial") && Has(e, "SecondTutorial")) checks.CheckDailyReward(*this);
  if (Has(e, "giveReward") && e.Prefs().GetString("giveReward") != "none") {
    // A video reward owed from an earlier launch: the advertising layer credits it, once.
    if (ADsManager* ads = ADsManager::Instance()) {
      ads->GiveRewardBonus();
    } else {
      checks.GiveRewardBonus(*this);
    }
  }
}

// Losing the focus only clears the flag; the checks run when the player returns, so energy that
// fell due in the meantime is added then.
void MenuManager::OnFocus(bool hasFocus) {
  if (!hasFocus) {
    isChecked = false;
    return;
  }
  if (!isChecked) CheckAll();
}

void MenuManager::FloatLabel(const Ref<Node>& label, const std::string& text, bool gain) {
  Node* node = label.Get();
  if (node == nullptr) return;
  SetText(label, text);
  if (UiElement* ui = node->GetUi()) ui->color = gain ? Color{124, 224, 90, 255} : Color{232, 84, 72, 255};
  node->SetActive(false);  // a label already floating starts again
  node->SetActive(true);
  // The label is passed as a parameter, which the coroutine copies into its own frame. A capture
  // would live in the temporary lambda and be gone by the time the wait ends.
  StartRoutine([](Ref<Node> shown) -> Routine {
    co_await Wait(1.2);
    SetShown(shown, false);
  }(label));
}

// The value is the change already made to the profile, used for the floating label alone. After
// earning 100, the label shows +100 in green and the counter shows the new total; a spend floats
// in red.
void MenuManager::ChangeCoinsCount(int value) {
  GameController* game = GameController::Instance();
  if (game == nullptr) return;
  SetText(coinsText, std::to_string(game->CoinsCount()));
  if (value > 0) FloatLabel(addCoinsText, "+" + std::to_string(value), true);
  if (value < 0) FloatLabel(addCoinsText, "-" + std::to_string(-value), false);
}

void MenuManager::ChangeEnergyCount(int value) {
  GameController* game = GameController::Instance();
  if (game == nullptr) return;
  SetText(energyText, std::to_string(game->EnergyCharge()) + "/" + std::to_string(game->MaxEnergyCharge()));
  if (value > 0) FloatLabel(addEnergyText, "+" + std::to_string(value), true);
  if (value < 0) FloatLabel(addEnergyText, "-" + std::to_string(-value), false);
  // The countdown panel shows only below the cap, and stays hidden while guidance hides the energy
  // panel.
  SetShown(energyResetTimerPanel, game->EnergyCharge() < game->MaxEnergyCharge() && IsShown(energyPanel));
}

void MenuManager::ChangeExperienceAmount() {
  GameController* game = GameController::Instance();
  if (game == nullptr) return;
  const int level = game->CurrentLevel();
  const std::vector<int>& thresholds = game->experienceAmountForLevelUp;
  // Level 1 uses the first threshold. A level past the end of the table keeps the last one, and an
  // empty table gives 0, which the share below tests before dividing.
  const int threshold =
      thresholds.empty()
          ? 0
          : thresholds[static_cast<std::size_t>(std::clamp(level - 1, 0, static_cast<int>(thresholds.size()) - 1))];
  SetText(currentLevelText, std::to_string(level));
  SetText(experienceText, std::to_string(game->ExperienceAmount()) + "/" + std::to_string(threshold));
  const float share = threshold > 0 ? static_cast<float>(game->ExperienceAmount()) / static_cast<float>(threshold) : 0;
  // With 45 of 100 the bar fills to 0.45 of its width; experience above the threshold stops at the
  // full width.
  SetWidth(experienceProgress, std::clamp(share, 0.0F, 1.0F) * kExperienceBarWidth);
}

// Hiding clears the menu around one button and makes it pulse, so that it is the one thing left to
// press; showing stops the pulse and brings the rest back. The two panel lists are applied last
// and do not depend on the direction.
void MenuManager::HideOrShowUI(bool hide, const Ref<Node>& button, const std::vector<Ref<Node>>& panelsToActivate,
                               const std::vector<Ref<Node>>& panelsToDisactivate) {
  if (hide) {
    StartPulse(button);
  } else {
    StopPulse(button);
  }
  const bool show = !hide;
  for (const Ref<Node>* b : {&shopButton, &startGameButton}) {
    // The guided button is left as it is, so with the shop button guided only the play button is
    // hidden here.
    if (b->Get() != button.Get()) SetShown(*b, show);
  }
  for (const Ref<Node>* b : {&optionsButton, &heroesButton, &experiencePanel, &energyPanel, &coinsPanel}) {
    SetShown(*b, show);
  }
  GameController* game = GameController::Instance();
  const bool charging = game != nullptr && game->EnergyCharge() < game->MaxEnergyCharge();
  // Bringing the menu back must not show a countdown for a full charge.
  SetShown(energyResetTimerPanel, show && charging);
  for (const Ref<Node>& p : panelsToActivate) SetShown(p, true);
  for (const Ref<Node>& p : panelsToDisactivate) SetShown(p, false);
}

// Swings the size by 6 percent around its base, so a width of 100 moves between 94 and 106, about
// once every 1.26 seconds. It has no end of its own while the button exists; StopPulse ends it.
Routine MenuManager::Pulse(Ref<Node> button) {
  UiElement* ui = button ? button->GetUi() : nullptr;
  if (ui == nullptr) co_return;
  const glm::vec2 base = ui->size;
  for (double t = 0.0;; t += Engine::kTickSeconds) {
    // The button may have been destroyed since the last frame, so it is tested before its size is
    // written.
    if (!button) co_return;
    ui->size = base * static_cast<float>(1.0 + 0.06 * std::sin(t * 5.0));
    co_await NextFrame();
  }
}

void MenuManager::StartPulse(const Ref<Node>& button) {
  // A second pulse on the same button would take a size in mid-swing as its base.
  if (!button || std::find(pulsing_.begin(), pulsing_.end(), button) != pulsing_.end()) return;
  pulsing_.push_back(button);
  if (UiElement* ui = button->GetUi()) baseSizes_.push_back(ui->size);
  pulseRoutines_.push_back(StartRoutine(Pulse(button)));
}

void MenuManager::StopPulse(const Ref<Node>& button) {
  const auto it = std::find(pulsing_.begin(), pulsing_.end(), button);
  if (it == pulsing_.end()) return;
  const auto i = static_cast<std::size_t>(it - pulsing_.begin());
  // Stopped before the size is put back, or the next frame would overwrite it.
  pulseRoutines_[i].Stop();
  if (Node* node = button.Get(); node != nullptr && node->GetUi() != nullptr) node->GetUi()->size = baseSizes_[i];
  pulsing_.erase(it);
  baseSizes_.erase(baseSizes_.begin() + static_cast<std::ptrdiff_t>(i));
  pulseRoutines_.erase(pulseRoutines_.begin() + static_cast<std::ptrdiff_t>(i));
}

void MenuManager::StartRun(int tutorialStage) {
  GameController* game = GameController::Instance();
  if (game == nullptr) return;
  const LevelParameters level = TutorialLevel(tutorialStage);
  // The level is set before the scene is opened, because OpenSelectedLevel is given only a delay
  // and a scene name.
  game->SetGameLevel(level);
  // The first tutorial is played as the Warrior whatever was chosen before; the later stages keep
  // the current class.
  if (tutorialStage == 1) game->currentPlayerClass = PlayerClass::Warrior;
  game->OpenSelectedLevel(1.5, "PresceneLoader");
  // The scene opens after a delay, and a second tap in that time must not start the run again.
  if (Node* play = startGameButton.Get(); play != nullptr && play->GetUi() != nullptr)
    play->GetUi()->interactable = false;
  // This start event is logged for the first stage only, with its fixed hero and no bonuses.
  if (tutorialStage == 1) {
    GetEngine().GetAnalytics().LogEvent(analytics::kLevelStart,
                                        {{std::string(analytics::kParamCharacter), std::string("Warrior")},
                                         {"LevelName", std::string("Tutorial")},
                                         {"PotionBonus", std::string("false")},
                                         {"AntidoteBonus", std::string("false")},
                                         {"ScrollBonus", std::string("false")},
                                         {"TorchBonus", std::string("false")},
                                         {"CurrentEnergy", static_cast<long long>(game->EnergyCharge())}});
  }
}

void MenuManager::PlayButton() {
  AudioManager::PlayButtonClick();
  GameController* game = GameController::Instance();
  if (game == nullptr) return;
  // Until the tutorial is done, the button starts the next tutorial run directly and the set-up
  // panel never opens from here.
  switch (game->GetTutorialStage()) {
    case TutorialStage::Stage1:
      return StartRun(1);
    case TutorialStage::Stage2:
      return StartRun(2);
    case TutorialStage::Stage3:
      return StartRun(3);
    case TutorialStage::Done:
      break;
  }
  SetShown(startGamePanel, true);
  Engine& e = GetEngine();
  // The set-up panel's own hint comes first; the return leaves the item hints for a later press.
  if (!Has(e, "StartGameTutorial")) {
    SetShown(infoPanel, true);
    SetShown(startGameInfoPanel, true);
    SetShown(startGameMask, true);
    return;
  }
  for (const char* key : {"TorchTutorial", "ScrollTutorial", "AntidoteTutorial"}) {
    // Stage 3 moves to 4 as the mask is shown, so each item gets it once. One press handles one
    // item.
    if (e.Prefs().GetInt(key, 0) == 3) {
      e.Prefs().SetInt(key, 4);
      SetShown(startGameMask, true);
      return;
    }
  }
}

void MenuManager::OptionsButton() {
  AudioManager::PlayButtonClick();
  SetShown(optionsPanel, true);
}

void MenuManager::HeroesButton() {
  AudioManager::PlayButtonClick();
  SetShown(heroesPanel, true);
  GetEngine().GetAnalytics().LogEvent("OpenHeroes");
}

void MenuManager::ShopButton() {
  AudioManager::PlayButtonClick();
  SetShown(shopPanel, true);
  Engine& e = GetEngine();
  e.GetAnalytics().LogEvent("OpenShop");
  const std::pair<const char*, int> hints[] = {
      {"SecondTutorial", 2}, {"TorchTutorial", 7}, {"ScrollTutorial", 9}, {"AntidoteTutorial", 11}};
  for (const auto& [key, hint] : hints) {
    // Stage 1 means the menu has just pointed at the shop. Moving to 2 shows the matching hint
    // once, and showing the interface again undoes the hiding done in Start. The first key at
    // stage 1 wins.
    if (e.Prefs().GetInt(key, 0) == 1) {
      e.Prefs().SetInt(key, 2);
      HideOrShowUI(false, shopButton, {infoPanel, ShopInfoPanel(hint)}, {shopMask});
      return;
    }
  }
}

void MenuManager::BackButton(const Ref<Node>& panel) {
  AudioManager::PlayButtonClick();
  SetShown(panel, false);
}

void MenuManager::OpenPanel(const Ref<Node>& panel) { SetShown(panel, true); }

void MenuManager::PlayTutorialButton() {
  AudioManager::PlayButtonClick();
  // With this key written, Start no longer opens the options as on a first launch, but it still
  // guides to the play button until CompleteTutorial exists.
  GetEngine().Prefs().SetInt("FirstTutorial", 1);
  SetShown(playTutorialPanel, false);
  SetShown(infoPanel, true);
  SetShown(startInfoPanel, true);
}

// Leaves the preferences as if the tutorials had been played, so Start and PlayButton go on to the
// ordinary menu, and gives the player one Bonus1, 100 coins and 45 experience.
void MenuManager::SkipTutorialButton() {
  AudioManager::PlayButtonClick();
  HideOrShowUI(false, startGameButton, {}, {playTutorialPanel});
  Preferences& prefs = GetEngine().Prefs();
  for (const char* key : {"FirstTutorialComplete", "SecondTutorialComplete", "CompleteTutorial"}) {
    prefs.SetString(key, "true");
  }
  prefs.SetInt("FirstTutorial", 1);
  // 3 is the first value that Start takes as finished.
  prefs.SetInt("SecondTutorial", 3);
  prefs.SetInt("StartGameTutorial", 1);
  if (GameController* game = GameController::Instance()) {
    game->Bonus1Count(1);
    game->CoinsCount(100);
    game->ExperienceAmount(45);
  }
  // The profile was credited above; these calls only show it.
  ChangeCoinsCount(100);
  ChangeExperienceAmount();
}

void MenuManager::OpenSuggestRewardPanel(const std::string& type) {
  // Kept for the panel's buttons, which are pressed later: it chooses the video to watch or the
  // shop tab to open.
  currentRewardType = type;
  for (const Ref<Node>* p : {&optionsPanel, &startGamePanel, &shopPanel, &heroesPanel}) SetShown(*p, false);
  const bool video = ADsManager::RewardedVideoLoaded(ADsManager::RewardType::coins) ||
                     (dueChecks != nullptr && dueChecks->CoinsAndEnergyVideoLoaded());
  // Online but with no video ready there is nothing to offer, so the shop opens at once.
  if (!video && GetEngine().internetReachable) {
    OpenShopOnSpecificTab();
    return;
  }
  // Offline the offer still shows: its video button says there is no connection, its shop button leads on.
  SetShown(suggestRewardPanel, true);
  const bool coins = type == "coins";
  const GameController* game = GameController::Instance();
  const int configured = game == nullptr ? 0 : (coins ? game->coinsForRewardedVideo : game->energyForRewardedVideo);
  GetTranslatedCount(
      suggestRewardText.Get(), coins ? "menu_watch_gold" : "menu_watch_energy",
      TAGsManager::IntValue(
          coins ? TAGsManager::param_CoinsForRewardedVideo : TAGsManager::param_EnergyForRewardedVideo, configured));
}

// The type decides which button's path is followed; any other type just closes the panel.
void MenuManager::WatchRewardVideo() {
  if (currentRewardType == "energy") GetMoreEnergyButton();
  if (currentRewardType == "coins") GetMoreCoinsButton();
  SetShown(suggestRewardPanel, false);
}

void MenuManager::OpenShopOnSpecificTab() {
  GetEngine().GetAnalytics().LogEvent("OpenShopFromSuggestRewardDialog");
  SetShown(suggestRewardPanel, false);
  SetShown(shopPanel, true);
  // The shop opens even when no tab handler is attached.
  if (onOpenShopTab) onOpenShopTab(currentRewardType);
}

void MenuManager::GetMoreEnergyButton() {
  // EnergyManager plays the click and logs the press itself, so this path returns before the click
  // below, which would sound twice.
  if (EnergyManager* energy = EnergyManager::Instance()) {
    energy->GetMoreEnergyButton();
    return;
  }
  AudioManager::PlayButtonClick();
  ShowVideoFor(ADsManager::RewardType::energy);
}

void MenuManager::ShowVideoFor(ADsManager::RewardType type) {
  Engine& e = GetEngine();
  GameController* game = GameController::Instance();
  const bool coins = type == ADsManager::RewardType::coins;
  // A development build credits the amount at once, without a video or a connection; the profile
  // changes before the label shows it.
  if (e.isDevelopmentBuild) {
    const int n = TAGsManager::IntValue(
        coins ? TAGsManager::param_CoinsForRewardedVideo : TAGsManager::param_EnergyForRewardedVideo, 0);
    if (game != nullptr) coins ? game->CoinsCount(n) : game->EnergyCharge(n);
    coins ? ChangeCoinsCount(n) : ChangeEnergyCount(n);
    return;
  }
  if (!ADsManager::RewardedVideoLoaded(type) || !e.internetReachable) {
    ShowDialogPanel("no_internet_connection", "Ok");
    return;
  }
  // The advertising layer adds the reward once the video has been watched.
  SetShown(getMoreCoinsVideoButton, false);
  SetShown(getMoreEnergyVideoButton, false);
  ADsManager::Instance()->ShowRewardedVideo(type);
}

void MenuManager::GetMoreCoinsButton() {
  AudioManager::PlayButtonClick();
  GameController* game = GameController::Instance();
  // Logged before any reward, so the event holds the coins the player had when asking for more.
  GetEngine().GetAnalytics().LogEvent(
      "GetMoreCoinsButtonPressed",
      {{"CurrentCoins", static_cast<long long>(game != nullptr ? game->CoinsCount() : 0)}});
  ShowVideoFor(ADsManager::RewardType::coins);
}

// Both arguments go through the translation as keys. The labels are found by node name, so the
// dialog's layout must keep the names DialogText and ButtonText.
void MenuManager::ShowDialogPanel(const std::string& dialogText, const std::string& buttonText) {
  Node* panel = dialogPanel.Get();
  if (panel == nullptr) return;
  panel->SetActive(true);
  GetTranslatedText(panel->FindInSubtree("DialogText"), dialogText);
  GetTranslatedText(panel->FindInSubtree("ButtonText"), buttonText);
}

void MenuManager::RateButton() {
  AudioManager::PlayButtonClick();
  GetEngine().GetAnalytics().LogEvent("PressRateButtonInMenu");
  // This key ends the rating questions on later visits, see ShowRateRequest.
  GetEngine().Prefs().SetInt("isRated", 1);
  SetShown(ratePanel, false);
}

// Returns true only when the player has a choice to make, which holds back the rest of the
// guidance in Start. A run that cannot be played is settled here and returns false.
bool MenuManager::OfferInterruptedRun() {
  InterruptedRun* run = GetEngine().interruptedRun;
  if (run == nullptr || !run->Waiting()) return false;
  if (!run->Playable()) {
    // Another version or other data would play it differently: its energy comes back instead.
    run->Abandon(true);
    // The charge was changed by the refund, so the counter is written again; the zero floats no
    // label.
    ChangeEnergyCount(0);
    ShowDialogPanel("resume_refunded", "Ok");
    return false;
  }
  SetShown(resumePanel, true);
  return true;
}

void MenuManager::ContinueRunButton() {
  AudioManager::PlayButtonClick();
  InterruptedRun* run = GetEngine().interruptedRun;
  // Hidden before the run is tested, so the panel closes even when no run is waiting any more.
  SetShown(resumePanel, false);
  if (run == nullptr || !run->Waiting()) return;
  // Locked as in StartRun, so that no new run can be started while this one is opening.
  if (Node* play = startGameButton.Get(); play != nullptr && play->GetUi() != nullptr)
    play->GetUi()->interactable = false;
  run->Continue();
}

void MenuManager::AbandonRunButton() {
  AudioManager::PlayButtonClick();
  InterruptedRun* run = GetEngine().interruptedRun;
  SetShown(resumePanel, false);
  if (run == nullptr || !run->Waiting()) return;
  // False gives no energy back, unlike the refund for a run that cannot be played: here the player
  // chose to drop it.
  run->Abandon(false);
  ShowDialogPanel("resume_abandoned", "Ok");
}

// Only opens the confirmation panel; nothing is closed from here.
void MenuManager::QuitButton() {
  AudioManager::PlayButtonClick();
  SetShown(quitPanel, true);
}

}  // namespace cw
