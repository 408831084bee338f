/*
 * Builds the win or defeat screen once per run, pays what the run earned and reports the result.
 * OnEnable settles the outcome and hands over to SetWinScreen or SetLoseScreen, which pay coins
 * and experience at once; the star and coin routines started afterwards only count those amounts
 * up on screen. Payment therefore has to come before the level-up check, and the first-win bonuses
 * before the star routine that reads them. Leaderboard work goes through AwaitLeaderboard, which
 * can put it off until a login completes and CheckAfterLogIn runs.
 */
#include "menus/EndScreenManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "core/GameController.h"
#include "core/RunRecord.h"
#include "core/StarRule.h"
#include "online/ADsManager.h"
#include "online/LeaderboardLogin.h"
#include "online/TAGsManager.h"
#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "presentation/Translation.h"
#include "turns/GameplayHelpFunctions.h"
#include "turns/SceneController.h"

namespace cw {

namespace GH = GameplayHelpFunctions;

namespace {
constexpr double kRevealSeconds = 1.16;  // one star or skull
constexpr double kFloatSeconds = 0.8;    // the "+N" label before the coins line takes it
// Float and settle together last 1.16 seconds, the same as kRevealSeconds, so a star slot with
// gold takes as long as one without.
constexpr double kSettleSeconds = 0.36;
// Used only for the count on screen, so it has to agree with what a pickup pays during play.
constexpr int kCoinsPerPickup = 5;
constexpr int kTwoStarBonusGold = 10;
constexpr int kThreeStarBonusGold = 20;
constexpr int kTutorialExperience = 10;

std::string LevelKey(int level, const char* suffix) { return "Level" + std::to_string(level) + suffix; }

void SetTranslated(const Ref<Node>& node, std::string_view key, std::string_view argument = "") {
  if (Node* n = node.Get()) GetTranslatedText(n, key, argument);
}

// Only the horizontal offset is cleared; the row keeps its height on the screen.
void CentreHorizontally(const Ref<Node>& node) {
  if (Node* n = node.Get(); n != nullptr && n->GetUi() != nullptr) n->GetUi()->offset.x = 0.0F;
}
}  // namespace

// A missing layer reads as 0, the same as one that is not dimmed.
float DimmingOpacity(const Ref<Node>& layer) {
  const Node* n = layer.Get();
  return n != nullptr && n->GetUi() != nullptr ? static_cast<float>(n->GetUi()->color.a) / 255.0F : 0.0F;
}

void SetDimmingOpacity(const Ref<Node>& layer, float opacity) {
  Node* n = layer.Get();
  if (n == nullptr || n->GetUi() == nullptr) return;
  // Clamped before the conversion, since a value above 1 would not fit the 8-bit alpha. An opacity
  // of 0.5 becomes 128.
  const float clamped = std::clamp(opacity, 0.0F, 1.0F);
  n->GetUi()->color = Color{0, 0, 0, static_cast<std::uint8_t>(std::lround(clamped * 255.0F))};
}

void EndScreenManager::OnEnable() {
  // Building the screen pays rewards, so enabling the node a second time must not run it again.
  if (isBuilt_) return;
  isBuilt_ = true;
  const SceneController* scene = SceneController::Instance();
  if (scene != nullptr) {
    // An outcome set before the screen opens takes precedence; the scene is asked only when
    // neither flag is set.
    if (!playerWin && !playerLose) {
      playerWin = scene->outcome == RunOutcome::Won;
      playerLose = scene->outcome == RunOutcome::Lost;
    }
    currentScore = std::max(0, scene->totalScore);
    currentLevelID = scene->currentLevelID;
  }
  GH::SetCameraZoomAndScroll(false);
  if (playerWin) {
    SetWinScreen();
    return;
  }
  if (!playerLose) {
    GetEngine().log.Warning("EndScreenManager: opened while the run is still going; shown as a defeat");
    // The flag is set, not just assumed, because the video button and CheckAfterLogIn choose their
    // path by it later.
    playerLose = true;
  }
  SetLoseScreen();
}

void EndScreenManager::OfferVideoIfLoaded(bool win) {
  // Offline the offer stays and answers with the no-connection dialog; online it needs a video.
  const Engine& e = GetEngine();
  const auto type = win ? ADsManager::RewardType::bonusWinReward : ADsManager::RewardType::bonusLoseReward;
  // Development builds keep the offer in every case, as their button pays without a video.
  if (!e.isDevelopmentBuild && e.internetReachable && !ADsManager::RewardedVideoLoaded(type)) HideVideoOffer();
}

// Swaps one menu button for the other, so the player still has a way out once the offer is gone.
// Both outcomes use it.
void EndScreenManager::HideVideoOffer() {
  SetShown(watchRewardedVideoButton, false);
  SetShown(watchRewardForMoreGoldText, false);
  SetShown(menuWhenWinButton, false);
  SetShown(menuWhenLoseButton, true);
}

// Puts the new total on the coins line and hides the floating "+N" that has just been added to it.
void EndScreenManager::ShowCoins(int amount) {
  SetText(coinsRewardText, "+" + std::to_string(amount));
  SetShown(addCoins, false);
}

// Sets the layout of an ordinary win first; the branches below then override it for the tutorial
// stages and for level 0. Stars, bonuses, level-up and analytics follow for whichever branch ran.
void EndScreenManager::SetWinScreen() {
  GameController* game = GameController::Instance();
  // Without game state nothing is paid or stored, so the method leaves before any key is written.
  if (game == nullptr) {
    GetEngine().log.Error("EndScreenManager: no game state; the win screen grants nothing");
    return;
  }
  Preferences& prefs = GetEngine().Prefs();
  SetTranslated(endscreenText, "game_status_you_win");
  SetShown(watchRewardedVideoButton, true);
  SetShown(menuWhenWinButton, true);
  SetShown(menuWhenLoseButton, false);
  SetShown(titleWhenLosePanel, false);
  SetShown(coinsRewardText, true);
  SetShown(experienceRewardPanelOnWin, true);
  SetShown(experienceRewardPanelOnLose, false);
  SetShown(titleWhenWinPanel, true);
  StartRoutine(BackgroundFadeout());

  const int reward = game->currentModeCoinsReward;
  const int experience = game->currentModeExperienceOnWin;
  // Taken before the branches store their completion keys, so the choice rests on the stage as the
  // win found it.
  const TutorialStage stage = game->GetTutorialStage();
  // Shared by all three tutorial stages: the message takes the place of the score and leaderboard
  // state, and the star row gets the threeStar sprite if one is set.
  auto tutorialWin = [&](const char* message) {
    SetShown(scoreText, false);
    SetShown(leaderboardStateText, false);
    SetShown(leaderboardText, true);
    SetTranslated(leaderboardText, message);
    CentreHorizontally(stars);
    if (Node* row = stars.Get(); row != nullptr && row->GetUi() != nullptr && threeStar.IsSet()) {
      row->GetUi()->sprite = threeStar;
    }
  };
  // The first two stages pay 10 experience and no coins. Both menu buttons and the video offer are
  // hidden, which leaves Next as the way on.
  if (stage == TutorialStage::Stage1 || stage == TutorialStage::Stage2) {
    const bool first = stage == TutorialStage::Stage1;
    SetShown(experienceRewardPanelOnWin, false);
    SetShown(experienceRewardPanelOnLose, true);
    SetShown(coinsRewardImage, false);
    SetShown(coinsRewardText, false);
    SetShown(watchRewardedVideoButton, false);
    SetShown(watchRewardForMoreGoldText, false);
    SetShown(menuWhenWinButton, false);
    SetShown(menuWhenLoseButton, false);
    SetShown(nextButton, true);
    tutorialWin(first ? "mess_tutorial_for_dummies_6" : "mess_tutorial_for_dummies_10");
    SetTranslated(experienceRewardPanelOnLose, "game_character_exp", std::to_string(kTutorialExperience));
    game->ExperienceAmount(kTutorialExperience);
    const char* key = first ? keys::kFirstTutorialComplete : keys::kSecondTutorialComplete;
    // The same key marks the stage as done in the preferences and names the analytics event.
    prefs.SetString(key, "true");
    GetEngine().GetAnalytics().LogEvent(key);
  } else if (stage == TutorialStage::Stage3) {
    // Pays the mode's coins and experience like an ordinary win, but shows the tutorial message
    // instead of a score.
    tutorialWin("mess_ghost_tutorial_23");
    SetText(coinsRewardText, "+" + std::to_string(reward));
    SetTranslated(experienceRewardPanelOnWin, "game_character_exp", std::to_string(experience));
    game->CoinsCount(reward);
    game->ExperienceAmount(experience);
    prefs.SetString(keys::kCompleteTutorial, "true");
    GetEngine().GetAnalytics().LogEvent("ThirdTutorialComplete");
    OfferVideoIfLoaded(true);
  } else if (currentLevelID != 0) {
    OfferVideoIfLoaded(true);
    SetText(coinsRewardText, "+" + std::to_string(reward));
    SetTranslated(experienceRewardPanelOnWin, "game_character_exp", std::to_string(experience));
    SetTranslated(scoreText, "score_winscreen", std::to_string(currentScore));
    // Paid here in full; ActivateStars later starts its count from this same reward.
    game->CoinsCount(reward);
    game->ExperienceAmount(experience);
  } else {
    // The tutorial level replayed after the tutorial: nothing to earn.
    SetShown(leaderboardText, true);
    SetShown(leaderboardStateText, false);
    SetShown(scoreText, false);
    SetShown(experienceRewardPanelOnWin, false);
    SetShown(coinsRewardImage, false);
    SetShown(coinsRewardText, false);
    HideVideoOffer();
    CentreHorizontally(stars);
  }
  SetText(coinsForRewardText, TAGsManager::Value(TAGsManager::param_BonusCoinsAfterWinForRewardedVideo));

  const SceneController* scene = SceneController::Instance();
  starsMultilplier = (game->currentMode == GameMode::Medium || game->currentMode == GameMode::Hard) ? 1 : 0;
  // The stars depend on the level, the mode and the number of deaths; without a scene the deaths
  // count as 0.
  const int count = StarsForWin(currentLevelID, game->currentMode, scene != nullptr ? scene->deathCounter : 0);
  // Has to run before ActivateStars starts, as that routine reads bonusNow_ to decide which slots
  // show gold. Level 0 earns no bonus.
  if (currentLevelID != 0) bonusNow_ = GrantFirstWinBonuses();
  StoreBestStars(count);
  StartRoutine(ActivateStars(count));
  // Checked after the branches above have added the experience, so a level gained by this win is
  // noticed now.
  if (game->CheckForLevelUp()) ShowLevelUpPanel();
  if (currentLevelID != 0) CheckLeaderboard();
  LogLevelEnd(true);
}

// A key's presence marks a bonus as paid; its value is not read here. The keys carry the level but
// neither the mode nor the star count, so the first win of level 4 pays 10 + 20 = 30 and writes
// Level4_2StarBonusGold and Level4_3StarBonusGold. Later wins of that level pay neither.
EndScreenManager::FirstWinBonus EndScreenManager::GrantFirstWinBonuses() {
  Preferences& prefs = GetEngine().Prefs();
  GameController* game = GameController::Instance();
  FirstWinBonus granted;
  const std::string two = LevelKey(currentLevelID, "_2StarBonusGold");
  const std::string three = LevelKey(currentLevelID, "_3StarBonusGold");
  if (!prefs.HasKey(two)) {
    prefs.SetInt(two, 1);
    if (game != nullptr) game->CoinsCount(kTwoStarBonusGold);
    granted.twoStar = true;
  }
  if (!prefs.HasKey(three)) {
    prefs.SetInt(three, 1);
    if (game != nullptr) game->CoinsCount(kThreeStarBonusGold);
    granted.threeStar = true;
  }
  return granted;
}

// The stored best can only rise: 2 stars after an earlier 3 change nothing. A level without a
// record counts as 0.
void EndScreenManager::StoreBestStars(int count) {
  Preferences& prefs = GetEngine().Prefs();
  const std::string key = LevelKey(currentLevelID, "Stars");
  if (prefs.GetInt(key, 0) < count) prefs.SetInt(key, count);
}

// With a reward of 50 and both bonuses new, the line goes from +50 to +60 and then +80. A count of
// 2 shows star2 and skull3, and the gold appears on a skull slot just the same.
Routine EndScreenManager::ActivateStars(int count) {
  const GameController* game = GameController::Instance();
  int total = game != nullptr ? game->currentModeCoinsReward : 0;
  SetShown(star1, true);
  co_await Wait(kRevealSeconds);
  // The first-win gold was paid when the screen was built; each part is counted
  // onto the coins line at its slot, so a one-star first win shows it too.
  const struct {
    // References to this object's own nodes, held across the waits, so the manager has to outlive
    // the routine.
    Ref<Node>& star;
    Ref<Node>& skull;
    bool bonus;
    int gold;
  } slots[] = {{star2, skull2, bonusNow_.twoStar, kTwoStarBonusGold},
               {star3, skull3, bonusNow_.threeStar, kThreeStarBonusGold}};
  int slot = 2;
  for (const auto& s : slots) {
    // Slots are numbered from 2, since the first star is always shown on a win.
    SetShown(count >= slot ? s.star : s.skull, true);
    ++slot;
    if (!s.bonus) {
      co_await Wait(kRevealSeconds);
      continue;
    }
    total += s.gold;
    SetText(addCoins, "+" + std::to_string(s.gold));
    SetShown(addCoins, true);
    co_await Wait(kFloatSeconds);
    ShowCoins(total);
    co_await Wait(kSettleSeconds);
  }
  // Started only when the stars are done and given their total, so the pickups count on from it
  // instead of competing for the same two labels.
  StartRoutine(AddBonusCoinsAnimation(
      SceneController::Instance() != nullptr ? SceneController::Instance()->foundCoinsCount : 0, total));
}

// Three pickups on a total of 80 show 85, 90 and 95, at 1.16 seconds each.
Routine EndScreenManager::AddBonusCoinsAnimation(int count, int coinsAmount) {
  // Only a display: each pickup paid its coins when it was picked up.
  if (count <= 0) {
    co_await NextFrame();
    co_return;
  }
  for (int i = 0; i < count; ++i) {
    coinsAmount += kCoinsPerPickup;
    SetText(addCoins, "+" + std::to_string(kCoinsPerPickup));
    SetShown(addCoins, true);
    co_await Wait(kFloatSeconds);
    ShowCoins(coinsAmount);
    co_await Wait(kSettleSeconds);
  }
}

Routine EndScreenManager::BackgroundFadeout() {
  SetShown(dimming, true);
  // Left dimmed by the resurrect offer: it is not dimmed twice.
  if (DimmingOpacity(dimming) > 0.0F) co_return;
  // The opacity is summed here rather than read back from the layer, whose 8-bit alpha would add a
  // rounding error at each step.
  float opacity = 0.0F;
  for (int i = 0; i < kDimmingSteps; ++i) {
    opacity += kDimmingStep;
    SetDimmingOpacity(dimming, opacity);
    co_await Wait(0.1);
  }
}

// Pays as well as shows: level 5 gives 500 * 0.8 = 400 coins. It does not check for a level-up
// itself, so call it only after CheckForLevelUp has returned true, and once. These coins are not
// part of the coins line.
void EndScreenManager::ShowLevelUpPanel() {
  GameController* game = GameController::Instance();
  if (game == nullptr) return;
  const int level = game->CurrentLevel();
  const auto reward = static_cast<int>(static_cast<float>(level * 100) * 0.8F);
  SetText(levelUpText, std::to_string(level));
  SetText(rewardText, "+" + std::to_string(reward));
  game->CoinsCount(reward);
  SetShown(levelUpPanel, true);
}

void EndScreenManager::CloseLevelUpPanel() {
  AudioManager::PlayButtonClick();
  // The reward was paid when the panel opened, so closing it only hides it.
  SetShown(levelUpPanel, false);
}

// The best score is stored before the login is looked at, so it is kept offline too. What is
// published is this run's score, not the best. Running it again after a login leaves the stored
// best unchanged.
void EndScreenManager::CheckLeaderboard() {
  Preferences& prefs = GetEngine().Prefs();
  const std::string key = LevelKey(currentLevelID, "Score");
  if (prefs.GetInt(key, 0) < currentScore) prefs.SetInt(key, currentScore);
  if (LeaderboardLogin* login = AwaitLeaderboard()) login->PublishScore(ModeLeaderboardName(), currentScore);
}

// Repeats the leaderboard step once a login has come through: a win publishes its score, a defeat
// only fetches the table.
void EndScreenManager::CheckAfterLogIn() {
  if (playerWin) {
    CheckLeaderboard();
  } else if (playerLose && currentLevelID != 0) {
    ShowLeaderboard();
  }
}

// Returns the login only when it is logged in, with the activity indicator switched on. Otherwise
// it shows the no-connection text and returns null, and callers skip their request.
LeaderboardLogin* EndScreenManager::AwaitLeaderboard() {
  LeaderboardLogin* login = LeaderboardLogin::Instance();
  if (login == nullptr || !login->isLoggedIn) {
    // No server: the best score stays on the device. A login still on its way comes back here.
    if (login != nullptr && login->LoginPending()) login->needToGetLeaderboard = true;
    SetShown(activityIndicator, false);
    SetShown(leaderboardStateText, true);
    SetTranslated(leaderboardStateText, "leaderboard_no_connection");
    return nullptr;
  }
  SetShown(activityIndicator, true);
  // A retry after a late login finds the no-connection text still showing, so it is hidden here.
  SetShown(leaderboardStateText, false);
  return login;
}

void EndScreenManager::ShowLeaderboard() {
  if (LeaderboardLogin* login = AwaitLeaderboard()) login->GetLeaderBoard(ModeLeaderboardName());
}

// Publishing and fetching both take the name from here, so they address the same table. Without
// game state the Easy name is used.
std::string EndScreenManager::ModeLeaderboardName() const {
  const GameController* game = GameController::Instance();
  return std::string(GameModeName(game != nullptr ? game->currentMode : GameMode::Easy)) + " Mode Leaderboard";
}

// Unlike the win screen this one carries on without game state: the panels are still set up, but
// no experience is paid.
void EndScreenManager::SetLoseScreen() {
  GameController* game = GameController::Instance();
  SetTranslated(endscreenText, "game_status_defeated");
  SetShown(titleWhenLosePanel, true);
  SetShown(titleWhenWinPanel, false);
  SetShown(coinsRewardText, true);
  SetShown(coinsRewardImage, true);
  SetShown(experienceRewardPanelOnWin, true);
  SetShown(experienceRewardPanelOnLose, false);
  StartRoutine(BackgroundFadeout());
  if (currentLevelID != 0) {
    OfferVideoIfLoaded(false);
    const int experience = game != nullptr ? game->currentModeExperienceOnLoss : 0;
    // A defeat pays no level reward, so the line starts at +0 and only the pickups are counted
    // onto it.
    SetText(coinsRewardText, "+0");
    SetTranslated(experienceRewardPanelOnWin, "game_character_exp", std::to_string(experience));
    SetText(coinsForRewardText, TAGsManager::Value(TAGsManager::param_BonusCoinsAfterLoseForRewardedVideo));
    // The score is shown as 0 whatever the run had reached, and it is neither stored nor
    // published.
    SetTranslated(scoreText, "score_winscreen", "0");
    if (game != nullptr) game->ExperienceAmount(experience);
  } else {
    SetShown(scoreText, false);
    SetShown(coinsRewardImage, false);
    SetShown(experienceRewardPanelOnLose, false);
    SetShown(coinsRewardText, false);
    HideVideoOffer();
    CentreHorizontally(stars);
  }
  const SceneController* scene = SceneController::Instance();
  // Counts from 0, as no reward precedes it: 4 pickups end at +20.
  StartRoutine(AddBonusCoinsAnimation(scene != nullptr ? scene->foundCoinsCount : 0, 0));
  // Follows the experience payment above, since even a defeat can raise the level.
  if (game != nullptr && game->CheckForLevelUp()) ShowLevelUpPanel();
  if (currentLevelID != 0) ShowLeaderboard();
  LogLevelEnd(false);
}

// Score and step count are sent only for a win; the other parameters go with both outcomes. The
// level name comes from the stored preference, not from currentLevelID.
void EndScreenManager::LogLevelEnd(bool win) {
  Engine& engine = GetEngine();
  const SceneController* scene = SceneController::Instance();
  const GameController* game = GameController::Instance();
  const int deaths = scene != nullptr ? scene->deathCounter : 0;
  double minutes = 0.0;
  if (scene != nullptr) {
    // Fractional minutes: 90 seconds are sent as 1.5. Without a scene the time stays 0.
    minutes = std::chrono::duration<double, std::ratio<60>>(engine.Clock().Now() - scene->startTime).count();
  }
  std::vector<AnalyticsParam> params;
  params.push_back({std::string(analytics::kParamSuccess), std::string(win ? "Win" : "Lose")});
  params.push_back({"LevelName", "Level " + std::to_string(engine.Prefs().GetInt(keys::kCurrentLevelID, 0))});
  if (win) {
    params.push_back({std::string(analytics::kParamScore), static_cast<long long>(currentScore)});
    params.push_back({"StepsCount", static_cast<long long>(scene != nullptr ? scene->StepCountForLeaderboard() : 0)});
  }
  params.push_back({"DeathCount", static_cast<long long>(deaths)});
  // Without game state the character is reported as Warrior.
  params.push_back({std::string(analytics::kParamCharacter),
                    GameController::PlayerClassToString(
                        static_cast<int>(game != nullptr ? game->currentPlayerClass : PlayerClass::Warrior))});
  params.push_back({"TotalTime", minutes});
  engine.GetAnalytics().LogEvent(analytics::kLevelEnd, std::move(params));
}

// The activity indicator goes on first and is hidden again on the paths that stay on this screen:
// no connection, or a video that could not be shown.
void EndScreenManager::WatchRewardedVideoButton() {
  AudioManager::PlayButtonClick();
  SetShown(loadLevelActivityIndicator, true);
  GameController* game = GameController::Instance();
  // A development build skips the video, pays the coins for the outcome and goes straight to the
  // menu.
  if (GetEngine().isDevelopmentBuild) {
    if (game != nullptr) {
      if (playerWin) game->CoinsCount(TAGsManager::IntValue(TAGsManager::param_BonusCoinsAfterWinForRewardedVideo, 0));
      if (playerLose)
        game->CoinsCount(TAGsManager::IntValue(TAGsManager::param_BonusCoinsAfterLoseForRewardedVideo, 0));
      game->OpenSelectedLevel(0.1, "MenuLoader");
    }
    return;
  }
  if (!GetEngine().internetReachable) {
    GH::ShowDialog("no_internet_connection", "Ok");
    SetShown(loadLevelActivityIndicator, false);
    return;
  }
  // The advertising layer credits the coins and returns to the menu once the video is watched.
  ADsManager* ads = ADsManager::Instance();
  // The reward type follows the outcome.
  if (ads == nullptr || !ads->ShowRewardedVideo(playerWin ? ADsManager::RewardType::bonusWinReward
                                                          : ADsManager::RewardType::bonusLoseReward)) {
    SetShown(loadLevelActivityIndicator, false);
  }
}

// Leaves without the video reward; the coins and experience of the run were already paid when the
// screen was built.
void EndScreenManager::MenuWhenWinButton() {
  AudioManager::PlayButtonClick();
  SetShown(loadLevelActivityIndicator, true);
  if (GameController* game = GameController::Instance()) {
    game->OpenSelectedLevel(0.1, "MenuLoader");
  } else {
    GetEngine().log.Error("EndScreenManager: no game state to load the menu with");
  }
}

void EndScreenManager::NextButton() {
  AudioManager::PlayButtonClick();
  SetShown(loadLevelActivityIndicator, true);
  GameController* game = GameController::Instance();
  if (game == nullptr) return;
  // The stage is read afresh and names the level to load next, not the one just won: Stage2 loads
  // TutorialLevel(2), Stage3 loads TutorialLevel(3). SetGameLevel has to come before
  // OpenSelectedLevel, which starts the scene for the level chosen.
  switch (game->GetTutorialStage()) {
    case TutorialStage::Stage2:
      game->SetGameLevel(TutorialLevel(2));
      break;
    case TutorialStage::Stage3:
      game->SetGameLevel(TutorialLevel(3));
      break;
    default:
      GetEngine().log.Warning("EndScreenManager: Next pressed with no tutorial stage to go on to");
      return;
  }
  game->OpenSelectedLevel(0.1, "FirstScene");
}

}  // namespace cw
