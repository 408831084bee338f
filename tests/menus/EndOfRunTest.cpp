// The panels that close a run, played headless on a small room: what they
// grant and store, what they show, and where their buttons lead.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/CameraZoomAndScroll.h"
#include "core/GameController.h"
#include "menus/AnotherLifeManager.h"
#include "menus/EndScreenManager.h"
#include "sim/RunFixture.h"
#include "turns/GameplayHelpFunctions.h"

namespace cw {
namespace {

// Plays the end of a run through the level scene and its panels. Begin starts a level on a chosen
// profile, and EndRun writes the outcome and the counters into the scene and lets CheckState
// react. Rewards and records are stored at that moment, so tests read them at once and then run
// time forward to watch the stars, the count-up and the dimming. With the network off a lost run
// first gets the resurrect offer, and the end screen follows when that closes or runs out. Scene,
// panels and balances belong to the current level, so they are read again after each Begin.
class EndOfRunTest : public test::RunFixture {
 protected:
  // The amounts are chosen to tell apart: 100 coins for a win, 40 experience for a win and 10 for
  // a loss. Level 0 is the tutorial.
  static LevelParameters Level(int id, GameMode mode = GameMode::Easy) {
    LevelParameters l = OpenRoom();
    l.levelID = id;
    l.gameMode = mode;
    l.coinsReward = 100;
    l.experienceOnWin = 40;
    l.experienceOnLoss = 10;
    return l;
  }
  // The run ends as the rules end it; the board itself does not matter here.
  void EndRun(RunOutcome outcome, int deaths = 0, int score = 200, int coinPickups = 0) {
    // The counters go in before CheckState, which opens the end screen from the values it finds.
    Scene().outcome = outcome;
    Scene().deathCounter = deaths;
    Scene().totalScore = score;
    Scene().foundCoinsCount = coinPickups;
    Scene().currentState = GameState::End;
    Scene().CheckState();
  }
  // Needs a scene with its end screen panel, so it is valid only after Begin.
  EndScreenManager& End() const { return *Scene().EndScreenPanel->Get<EndScreenManager>(); }
  GameController& Game() const { return *GameController::Instance(); }
  static std::string TextOf(const Ref<Node>& node) { return node->GetUi()->text; }
  static std::string ArgumentOf(const Ref<Node>& node) { return node->GetUi()->argument; }
  // Gives the first event with that name, or null if none was sent.
  const AnalyticsEvent* Event(std::string_view name) const {
    const auto& events = session->GetEngine().DefaultAnalytics().Events();
    auto it = std::find_if(events.begin(), events.end(), [&](const AnalyticsEvent& e) { return e.name == name; });
    return it != events.end() ? &*it : nullptr;
  }
  // Null means the event does not carry the parameter, which the test of a lost run relies on.
  static const AnalyticsParam* Param(const AnalyticsEvent& event, std::string_view name) {
    auto it =
        std::find_if(event.params.begin(), event.params.end(), [&](const AnalyticsParam& p) { return p.name == name; });
    return it != event.params.end() ? &*it : nullptr;
  }
};

TEST_F(EndOfRunTest, StarsFollowTheDeathAllowanceOfTheModeAndShowInTheirSlots) {
  struct Case {
    int level;
    GameMode mode;
    int deaths;
    int stars;
  };
  // Easy gives three stars for no deaths and loses one for each of the first two. Medium allows
  // one death free, and Hard still gives two stars after two deaths. One star is the least a win
  // gives. Level 0 gives three whatever the mode's allowance, here after four deaths on Easy.
  const Case cases[] = {{1, GameMode::Easy, 0, 3},   {1, GameMode::Easy, 1, 2},   {1, GameMode::Easy, 2, 1},
                        {1, GameMode::Easy, 7, 1},   {1, GameMode::Medium, 1, 3}, {1, GameMode::Medium, 2, 2},
                        {1, GameMode::Medium, 3, 1}, {1, GameMode::Hard, 0, 3},   {1, GameMode::Hard, 2, 2},
                        {1, GameMode::Hard, 4, 1},   {0, GameMode::Easy, 4, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(static_cast<int>(c.mode)) + "/" +
                 std::to_string(c.deaths));
    // Each case needs its own profile: stored stars are not lowered, so the three from the first
    // case would hide the two of the next.
    Begin(Level(c.level, c.mode), PlayerClass::Warrior);
    EndRun(RunOutcome::Won, c.deaths);
    ASSERT_TRUE(Scene().showEndScreen);
    EXPECT_EQ(Prefs().GetInt("Level" + std::to_string(c.level) + "Stars"), c.stars) << "stored at once";
    // Time for the slots to be revealed one after another.
    RunSeconds(4.0);
    EXPECT_TRUE(IsShown(End().star1));
    // Each of the last two slots ends with either its star or its skull.
    EXPECT_EQ(IsShown(End().star2), c.stars >= 2);
    EXPECT_EQ(IsShown(End().skull2), c.stars < 2);
    EXPECT_EQ(IsShown(End().star3), c.stars == 3);
    EXPECT_EQ(IsShown(End().skull3), c.stars < 3);
  }
}

TEST_F(EndOfRunTest, AFirstWinPaysBothBonusesAtOnceShowsThemAndTheFoundCoinsAndNeverPaysThemAgain) {
  Begin(Level(5), PlayerClass::Warrior);
  const int before = Game().CoinsCount();
  // Two deaths on Easy earn a single star, and both bonuses are still paid, so they depend on the
  // first win and not on the stars.
  EndRun(RunOutcome::Won, /*deaths=*/2, 200, /*coinPickups=*/3);  // one star on Easy
  const int paid = Game().CoinsCount() - before;
  EXPECT_EQ(paid, 100 + 10 + 20) << "reward and both first-win bonuses, before any animation";
  // These keys mark the bonuses as paid; the second half starts with them set.
  EXPECT_TRUE(Prefs().HasKey("Level5_2StarBonusGold") && Prefs().HasKey("Level5_3StarBonusGold"));
  // The text begins at the plain reward although the balance already holds the bonuses.
  EXPECT_EQ(TextOf(End().coinsRewardText), "+100");
  EXPECT_EQ(ArgumentOf(End().experienceRewardPanelOnWin), "40");
  RunSeconds(1.16 + 1.2);
  EXPECT_EQ(TextOf(End().coinsRewardText), "+110") << "the 2-star bonus is counted on at its slot, skull or star";
  RunSeconds(1.2);
  EXPECT_EQ(TextOf(End().coinsRewardText), "+130");
  // Each pickup takes its own 1.16 s on the counter, with half a second to spare.
  RunSeconds(3 * 1.16 + 0.5);
  EXPECT_EQ(TextOf(End().coinsRewardText), "+145") << "three pickups, +5 each";
  // The text ends at 145 but the balance rose by 130. EndRun sets the pickup counter directly, so
  // the missing 15 shows that the end screen does not credit found coins.
  EXPECT_EQ(Game().CoinsCount() - before, paid) << "the count-up only shows";

  // A later three-star win of the same level: the reward alone.
  Begin(Level(5), PlayerClass::Warrior, {},
        PreferenceMap{{"CompleteTutorial", std::string("true")},
                      {"FirstTutorialComplete", std::string("true")},
                      {"SecondTutorialComplete", std::string("true")},
                      {"Level5_2StarBonusGold", 1},
                      {"Level5_3StarBonusGold", 1}});
  // Begin has started a new profile, so the balance is taken afresh.
  const int again = Game().CoinsCount();
  EndRun(RunOutcome::Won);
  EXPECT_EQ(Game().CoinsCount() - again, 100);
  // Long enough for the bonus slots to pass, so a bonus counted by mistake would show.
  RunSeconds(8.0);
  EXPECT_EQ(TextOf(End().coinsRewardText), "+100");
  EXPECT_TRUE(IsShown(End().star3));
}

TEST_F(EndOfRunTest, TheBestStarsAndScoreOfALevelAreNeverLoweredAndANegativeScoreCountsAsNought) {
  struct Case {
    int storedStars, storedScore, deaths, score;
    int stars, best;
    const char* shown;
  };
  // In the first case two deaths earn one star and 250 points, so the stored 2 and 300 stay while
  // the panel shows this run's 250. The second beats both records. The third turns -40 into 0
  // before it is stored or shown.
  const Case cases[] = {{2, 300, 2, 250, 2, 300, "250"}, {1, 300, 0, 400, 3, 400, "400"}, {0, 0, 0, -40, 3, 0, "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    // The tutorial keys are kept in the map because the given keys make up the whole profile.
    PreferenceMap keys = FinishedTutorialKeys();
    keys.emplace("Level5Stars", c.storedStars);
    keys.emplace("Level5Score", c.storedScore);
    Begin(Level(5), PlayerClass::Warrior, {}, keys);
    EndRun(RunOutcome::Won, c.deaths, c.score);
    EXPECT_EQ(Prefs().GetInt("Level5Stars"), c.stars);
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(Prefs().GetInt("Level5Score", -1), c.best);
    EXPECT_EQ(End().currentScore, std::max(0, c.score));
    EXPECT_EQ(ArgumentOf(End().scoreText), c.shown);
    const AnalyticsEvent* ended = Event(analytics::kLevelEnd);
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(std::get<std::string>(Param(*ended, analytics::kParamSuccess)->value), "Win");
    // The event carries the score after it was raised to zero, as the panel does.
    EXPECT_EQ(std::get<long long>(Param(*ended, analytics::kParamScore)->value), std::max(0, c.score));
  }
}

TEST_F(EndOfRunTest, ALostRunGrantsItsExperienceOnlyAndRevealsAndStoresNothing) {
  Begin(Level(5), PlayerClass::Warrior);
  const int coins = Game().CoinsCount();
  const int experience = Game().ExperienceAmount();
  // The network is on here, so the run goes straight to the end screen without the offer.
  EndRun(RunOutcome::Lost, 3, 150, /*coinPickups=*/2);
  ASSERT_TRUE(Scene().showEndScreen);
  EXPECT_TRUE(End().playerLose);
  EXPECT_EQ(Game().ExperienceAmount() - experience, 10);
  // The level's reward of 100 is for a win and must not reach the balance.
  EXPECT_EQ(Game().CoinsCount(), coins);
  EXPECT_EQ(TextOf(End().coinsRewardText), "+0");
  // The run scored 150, but a loss shows 0.
  EXPECT_EQ(ArgumentOf(End().scoreText), "0");
  EXPECT_EQ(ArgumentOf(End().experienceRewardPanelOnWin), "10");
  EXPECT_TRUE(IsShown(End().titleWhenLosePanel));
  EXPECT_FALSE(IsShown(End().titleWhenWinPanel));
  EXPECT_TRUE(IsShown(End().menuWhenLoseButton)) << "no video yet: the lone menu button";
  EXPECT_FALSE(IsShown(End().watchRewardedVideoButton));
  // Two pickups at 5 each bring the text to 10, and by then any star or skull would have appeared.
  RunSeconds(6.0);
  EXPECT_EQ(TextOf(End().coinsRewardText), "+10") << "found coins are still counted on";
  for (const Ref<Node>* mark : {&End().star1, &End().star2, &End().star3, &End().skull2, &End().skull3}) {
    EXPECT_FALSE(IsShown(*mark));
  }
  // The keys must be missing altogether, since a stored bonus key would cost the player the bonus
  // of a later first win.
  for (const char* key : {"Level5Stars", "Level5Score", "Level5_2StarBonusGold", "Level5_3StarBonusGold"}) {
    EXPECT_FALSE(Prefs().HasKey(key)) << key;
  }
  const AnalyticsEvent* ended = Event(analytics::kLevelEnd);
  ASSERT_NE(ended, nullptr);
  EXPECT_EQ(std::get<std::string>(Param(*ended, analytics::kParamSuccess)->value), "Lose");
  EXPECT_EQ(std::get<std::string>(Param(*ended, "LevelName")->value), "Level 5");
  EXPECT_EQ(std::get<long long>(Param(*ended, "DeathCount")->value), 3);
  // A loss sends no score at all, not a score of zero.
  EXPECT_EQ(Param(*ended, analytics::kParamScore), nullptr);
}

TEST_F(EndOfRunTest, ReachingLevelThreeShowsItAndPaysTwoHundredAndFortyCoins) {
  PreferenceMap keys = FinishedTutorialKeys();
  keys.emplace("currentLevel", 2);
  // The amount is stored as text. The 10 for a loss bring it to 155, past the 150 needed.
  keys.emplace("experienceAmount", std::string("145"));  // 150 takes level 2 to 3
  Begin(Level(5), PlayerClass::Warrior, {}, keys);
  const int coins = Game().CoinsCount();
  // A loss pays no coins itself, so the whole change in the balance comes from the level-up.
  EndRun(RunOutcome::Lost);
  EXPECT_EQ(Game().CurrentLevel(), 3);
  EXPECT_TRUE(IsShown(End().levelUpPanel));
  EXPECT_EQ(TextOf(End().levelUpText), "3");
  EXPECT_EQ(TextOf(End().rewardText), "+240");
  EXPECT_EQ(Game().CoinsCount() - coins, 240);
  Press("CloseLevelUpButton");
  EXPECT_FALSE(IsShown(End().levelUpPanel));
}

TEST_F(EndOfRunTest, EachTutorialWinStoresItsStageAndNextLoadsTheFollowingOne) {
  struct Case {
    // The stages already stored decide which tutorial is being finished: none, the first, or the
    // first two.
    PreferenceMap keys;
    const char* stored;
    int coins, experience;
    bool next;
    // What the game controller should hold for the following stage once its scene is loaded.
    int nextTiles, nextWalls, nextReward, nextExperience;
  };
  const PreferenceMap first{{"FirstTutorialComplete", std::string("true")}};
  const PreferenceMap second{{"FirstTutorialComplete", std::string("true")},
                             {"SecondTutorialComplete", std::string("true")}};
  const Case cases[] = {{{}, "FirstTutorialComplete", 0, 10, true, 4, 9, 0, 10},
                        {first, "SecondTutorialComplete", 0, 10, true, 6, 17, 100, 25},
                        {second, "CompleteTutorial", 100, 25, false, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    LevelParameters level = Level(0);
    // The defaults of Level would pay 100 coins and 40 experience, so each stage sets its own.
    level.coinsReward = c.coins;
    level.experienceOnWin = c.experience;
    Begin(level, PlayerClass::Warrior, {}, c.keys);
    const int coins = Game().CoinsCount();
    const int experience = Game().ExperienceAmount();
    EndRun(RunOutcome::Won);
    EXPECT_EQ(Prefs().GetString(c.stored), "true");
    EXPECT_EQ(Game().CoinsCount() - coins, c.coins);
    EXPECT_EQ(Game().ExperienceAmount() - experience, c.experience);
    EXPECT_TRUE(IsShown(End().leaderboardText));
    EXPECT_FALSE(IsShown(End().scoreText));
    // After the last stage there is nothing to go on to, so the lone menu button takes the place
    // of Next.
    EXPECT_EQ(IsShown(End().nextButton), c.next);
    EXPECT_EQ(IsShown(End().menuWhenLoseButton), !c.next);
    if (!c.next) continue;
    // Kept only to compare addresses. The scene may be gone after the change, so it must not be
    // read through this pointer.
    const SceneController* finished = &Scene();
    Press("NextButton");
    // Gives the scene change time to finish before the new scene is used.
    RunSeconds(0.5);
    ASSERT_NE(session->Scene(), nullptr);
    EXPECT_NE(session->Scene(), finished) << "a fresh level scene";
    EXPECT_EQ(session->GetEngine().ActiveSceneName(), "FirstScene");
    // All tutorial stages share level 0; the tile and wall counts tell them apart.
    EXPECT_EQ(Game().currentModeLevelID, 0);
    EXPECT_EQ(Game().currentModeTileCount, c.nextTiles);
    EXPECT_EQ(Game().currentModeRemoveWallsCount, c.nextWalls);
    EXPECT_EQ(Game().currentModeCoinsReward, c.nextReward);
    EXPECT_EQ(Game().currentModeExperienceOnWin, c.nextExperience);
    EXPECT_EQ(Game().currentModeGhostSpeed, 1);
  }
}

TEST_F(EndOfRunTest, TheResurrectCountdownWaitsForAnOpenHintThenOpensTheDefeat) {
  Begin(Level(5), PlayerClass::Warrior);
  session->GetEngine().internetReachable = false;  // offline the offer is made
  Tap(0, 0);
  ASSERT_TRUE(RunUntilHeroTurn());
  // Here the offer comes from the hero's own state through CheckState, not from EndRun.
  Hero().MovementRate(2);
  Scene().CheckState();
  ASSERT_TRUE(IsShown(Scene().AnotherLifePanel));
  // If other hints are already up, the one about the fall waits in this queue instead of showing
  // at once.
  const auto& waiting = Scene().queuedInfoPanels;
  ASSERT_TRUE(IsShown(Scene().deathInfoPanel) ||
              std::find(waiting.begin(), waiting.end(), Scene().deathInfoPanel) != waiting.end())
      << "the fall's hint comes with the offer (after the hints already up)";
  const AnotherLifeManager& offer = *Scene().AnotherLifePanel->Get<AnotherLifeManager>();
  EXPECT_FALSE(IsShown(Scene().skipButton));
  RunSeconds(3.0);
  EXPECT_EQ(TextOf(offer.timer), "") << "the countdown waits while the hint is read";
  // Closing one hint may bring up the next, so the loop closes them in turn. The limit of ten
  // makes a hint that cannot be closed fail the check below instead of hanging the test.
  for (int open = 0; open < 10; ++open) {
    EXPECT_EQ(TextOf(offer.timer), "");
    Press("closeInfoPanel");
    // The background goes away with the last hint.
    if (!IsShown(Scene().backgroundInfoPanel)) break;
    RunSeconds(1.0);  // the next hint's close button unlocks after a second
  }
  ASSERT_FALSE(IsShown(Scene().backgroundInfoPanel));
  std::vector<std::string> shown;
  // The limit ends the loop if the defeat never opens.
  for (int tick = 0; tick < 6 * 60 && !Scene().showEndScreen; ++tick) {
    session->Tick();
    // Only changes are kept, so many ticks shrink to six entries. An empty text after the first
    // tick would be an extra entry, so the countdown has to start right after the last hint
    // closes.
    if (shown.empty() || shown.back() != TextOf(offer.timer)) shown.push_back(TextOf(offer.timer));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
  EXPECT_TRUE(Scene().showEndScreen);
  EXPECT_FALSE(IsShown(Scene().AnotherLifePanel));
  EXPECT_TRUE(End().playerLose);
  EXPECT_EQ(session->Result().outcome, "loss");
}

TEST_F(EndOfRunTest, ClosingTheResurrectOfferLeavesTheDimmingAtThreeQuartersAndTheDefeatDoesNotDimAgain) {
  // The extra key marks the hint as already seen. Without it the hint would hold the countdown,
  // and with it the dimming measured below.
  Begin(Level(5), PlayerClass::Warrior, {}, [] {
    PreferenceMap keys = FinishedTutorialKeys();
    keys.emplace("deathInfoPanelShown", std::string("true"));
    return keys;
  }());
  session->GetEngine().internetReachable = false;
  EndRun(RunOutcome::Lost);
  ASSERT_TRUE(IsShown(Scene().AnotherLifePanel));
  // The dimming reaches 0.75 in five seconds, so one second gives about 0.15.
  RunSeconds(1.0);
  const Ref<Node> layer = End().dimming;
  EXPECT_NEAR(DimmingOpacity(layer), 0.15F, 0.02F) << "the offer dims as it counts";
  EXPECT_EQ(CameraZoomAndScroll::Instance()->enabled, false);
  // Closing the offer early takes the layer to its full depth at once.
  Press("CloseButton");
  EXPECT_TRUE(Scene().showEndScreen);
  EXPECT_NEAR(DimmingOpacity(layer), 0.75F, 0.01F);
  // Longer than a full dimming, so a second one starting from clear would have been caught.
  RunSeconds(6.0);
  EXPECT_NEAR(DimmingOpacity(layer), 0.75F, 0.01F);

  // Without the offer the end screen dims by itself, to the same depth in 5 s.
  Begin(Level(5), PlayerClass::Warrior);
  EndRun(RunOutcome::Won);
  // Half of the five seconds, so about half of the final depth.
  RunSeconds(2.5);
  EXPECT_NEAR(DimmingOpacity(End().dimming), 0.39F, 0.03F);
  RunSeconds(3.0);
  EXPECT_NEAR(DimmingOpacity(End().dimming), 0.75F, 0.01F);
}

TEST_F(EndOfRunTest, TheEndScreenClosesWhatIsOpenAndTheBoardTakesNoMoreTaps) {
  Begin(Level(5), PlayerClass::Warrior);
  // Puts the hero on the first tile, so that a later tap on its neighbour is a step.
  Tap(0, 0);
  ASSERT_TRUE(RunUntilHeroTurn());
  GameplayHelpFunctions::ShowDialog("ghost_woke", "Ok");
  ASSERT_TRUE(IsShown(Scene().dialogPanel));
  // The same tap is repeated after the dialog closes and then moves the hero, which shows that the
  // dialog was what stopped it.
  Tap(0, 1);
  EXPECT_EQ(Hero().CurrentTile(), &Tile(0, 0)) << "the dialog keeps the tap off the board";
  Press("DialogButton");
  EXPECT_FALSE(IsShown(Scene().dialogPanel));
  Tap(0, 1);
  ASSERT_TRUE(RunUntilHeroTurn());
  EXPECT_EQ(Hero().CurrentTile(), &Tile(0, 1));

  // A dialog and the skip button are left open on purpose, for the end screen to close.
  GameplayHelpFunctions::ShowDialog("ghost_woke", "Ok");
  SetShown(Scene().skipButton, true);
  EndRun(RunOutcome::Won);
  EXPECT_FALSE(IsShown(Scene().dialogPanel));
  EXPECT_FALSE(IsShown(Scene().backgroundInfoPanel));
  EXPECT_FALSE(IsShown(Scene().skipButton));
  EXPECT_FALSE(IsShown(Tile(0, 0).button)) << "no step arrows are left";
  EXPECT_EQ(Scene().stateText->GetUi()->key, "game_status_you_win");
  // The neighbouring tile could be reached before the run ended, so the hero staying put shows
  // that the board is closed.
  Tap(0, 0);
  EXPECT_EQ(Hero().CurrentTile(), &Tile(0, 1));
  // A refused hint must not be marked as shown, or the player would miss it in later runs.
  GameplayHelpFunctions::ShowTutorial(Scene().coinsInfoPanel, "coinsInfoPanelShown", false, false);
  EXPECT_FALSE(IsShown(Scene().coinsInfoPanel)) << "no hint over the end screen";
  EXPECT_FALSE(Prefs().HasKey("coinsInfoPanelShown")) << "it is kept for a later run";

  Press("MenuButton");  // the lone one: no video offer yet
  RunSeconds(0.5);
  EXPECT_EQ(session->GetEngine().ActiveSceneName(), "MenuLoader");
}

TEST_F(EndOfRunTest, PauseKeepsTheClockAndExitEndsTheTutorialAndLoadsTheMenu) {
  LevelParameters level = Level(0);
  // An empty profile, so that the tutorial's end key can come only from leaving through the pause
  // panel.
  Begin(level, PlayerClass::Warrior, {}, PreferenceMap{});
  Press("PauseButton");
  EXPECT_TRUE(IsShown(Scene().pausePanel));
  // The camera is switched off while the panel is up and on again when it closes.
  EXPECT_FALSE(CameraZoomAndScroll::Instance()->enabled);
  const double before = session->GetEngine().Time();
  RunSeconds(1.0);
  EXPECT_NEAR(session->GetEngine().Time() - before, 1.0, 0.02) << "pausing does not stop the clock";
  Press("ContinueButton");
  EXPECT_FALSE(IsShown(Scene().pausePanel));
  EXPECT_TRUE(CameraZoomAndScroll::Instance()->enabled);

  // Exit is a button of the pause panel, so the panel is opened again first.
  Press("PauseButton");
  Press("ExitButton");
  EXPECT_EQ(Prefs().GetString("CompleteTutorial"), "true") << "leaving the tutorial ends it";
  const AnalyticsEvent* pressed = Event("MenuButtonPressed");
  ASSERT_NE(pressed, nullptr);
  // The event names the level that was left, here the tutorial's 0.
  EXPECT_EQ(std::get<long long>(Param(*pressed, analytics::kParamLevel)->value), 0);
  RunSeconds(0.5);
  EXPECT_EQ(session->GetEngine().ActiveSceneName(), "MenuLoader");
  // The menu has no level scene, so the helpers that read one cannot be used from here on.
  EXPECT_EQ(session->Scene(), nullptr);
}

}  // namespace
}  // namespace cw
