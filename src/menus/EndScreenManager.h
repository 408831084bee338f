#pragma once

#include <string>

#include "platform/Asset.h"
#include "platform/Engine.h"

namespace cw {

class LeaderboardLogin;

// The end screen of a run: what the run earned (coins, experience, stars, the
// level's best score), the tutorial's next stage, the way back to the menu.
// Everything the player earns is written to the profile when the screen is
// built; the animations that follow only show it, so leaving early loses nothing.
class EndScreenManager final : public Behaviour {
 public:
  // Builds the screen the first time it opens.
  void OnEnable() override;

  void SetWinScreen();
  void SetLoseScreen();
  Routine ActivateStars(int count);
  Routine AddBonusCoinsAnimation(int count, int coinsAmount);
  Routine BackgroundFadeout();
  void ShowLevelUpPanel();
  void CloseLevelUpPanel();
  void CheckLeaderboard();
  // A login the leaderboard waited for has succeeded.
  void CheckAfterLogIn();
  // The difficulty's board: "Hard Mode Leaderboard", ...
  std::string ModeLeaderboardName() const;

  void WatchRewardedVideoButton();
  void MenuWhenWinButton();
  void NextButton();

  // The dimming layer the panel sits on.
  Ref<Node> dimming;
  Ref<Node> endscreenText, scoreText;
  Ref<Node> leaderboardPanel, leaderboardText, leaderboardStateText, activityIndicator;
  Ref<Node> watchRewardForMoreGoldText, watchRewardedVideoButton, menuWhenWinButton, menuWhenLoseButton, nextButton;
  Ref<Node> titleWhenLosePanel, titleWhenWinPanel;
  Ref<Node> coinsRewardText, coinsRewardImage, coinsForRewardText;
  Ref<Node> experienceRewardPanelOnWin, experienceRewardPanelOnLose;
  Ref<Node> stars;
  Asset oneStar, twoStar, threeStar;
  Ref<Node> star1, star2, star3, skull2, skull3;
  Ref<Node> addCoins;
  Ref<Node> loadLevelActivityIndicator;
  Ref<Node> levelUpPanel, levelUpText, rewardIcon, rewardText;

  bool playerWin = false;
  bool playerLose = false;
  int currentScore = 0;
  int starsMultilplier = 0;  // the name is spelled so
  int currentLevelID = 0;

 private:
  // The first-win bonus gold, paid once per level.
  struct FirstWinBonus {
    bool twoStar = false;
    bool threeStar = false;
  };
  FirstWinBonus GrantFirstWinBonuses();
  void StoreBestStars(int count);
  void HideVideoOffer();
  void OfferVideoIfLoaded(bool win);
  void ShowLeaderboard();
  // The logged-in player with the list's indicator up, or null with the no-connection line shown.
  LeaderboardLogin* AwaitLeaderboard();
  void ShowCoins(int amount);
  void LogLevelEnd(bool win);
  Routine CountUp(int& total, int bonus);

  bool isBuilt_ = false;
  FirstWinBonus bonusNow_;
};

// Its fade: 50 steps of this much opacity, 0.1 s apart.
inline constexpr float kDimmingStep = 0.015F;
inline constexpr int kDimmingSteps = 50;
// The opacity a dimming layer shows (0..1).
float DimmingOpacity(const Ref<Node>& layer);
void SetDimmingOpacity(const Ref<Node>& layer, float opacity);

}  // namespace cw
