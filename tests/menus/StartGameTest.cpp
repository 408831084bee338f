// The set-up panel as the layout builds it: level cards, the hero carousel,
// the items and the start, on a headless engine with the shipped data.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/GameConfig.h"
#include "core/GameController.h"
#include "menus/LevelParameters.h"
#include "menus/MenuManager.h"
#include "menus/StartGameManager.h"
#include "platform/Engine.h"
#include "platform/Ui.h"
#include "presentation/LocalizationManager.h"
#include "scenes/Scenes.h"
#include "scenes/SetupLayout.h"

namespace cw {
namespace {

using Card = menus::LevelParameters;

// Every test works on its own engine and its own copy of the shipped config. Since the panel is
// built only in Open(), a test can change the config or the stored preferences first and have the
// panel built from them. The charge and the mode's cost are set on the GameController, and the
// start reads them there.
class StartGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = LoadGameConfig(DefaultDataDir());
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use config, game
    // and menu without checking them again.
    ASSERT_TRUE(loaded.config) << loaded.error;
    config = *loaded.config;
    engine.log.SetStderrLevel(LogLevel::Error);
    game = &engine.CreateNode("GameController").Add<GameController>();
    game->ApplyConfig(config);
    Node& hub = engine.CreateNode("MenuManager");
    menu = &hub.Add<MenuManager>();
    // Must exist before the Hidden() calls below, which hang their nodes under it.
    screen = &engine.CreateNode("Screen");
    screen->AddUi(UiKind::Panel);
    menu->shopPanel = &Hidden("ShopPanel");
    menu->heroesPanel = &Hidden("HeroesPanel");
    Node& dialog = Hidden("DialogPanel");
    // The dialog test finds these two nodes by name in the panel's subtree, so the names have to
    // stay as they are.
    engine.CreateNode("DialogText", &dialog).AddUi(UiKind::Text);
    engine.CreateNode("ButtonText", &dialog).AddUi(UiKind::Text);
    menu->dialogPanel = &dialog;
  }

  // Starts the panel inactive, so a later IsShown() proves that the code under test opened it.
  Node& Hidden(const char* name) {
    Node& node = engine.CreateNode(name, screen);
    node.AddUi(UiKind::Panel);
    node.SetActive(false);
    return node;
  }

  // Builds the panel and shows it, as the menu's play button does.
  StartGameManager& Open() {
    // Sets menu->startGamePanel, which the next lines use. Preferences such as stars, the last
    // hero and the last level have to be written before this. The returned manager lives on the
    // panel's node and goes with it.
    BuildSetupPanel(engine, *screen, *menu, config);
    menu->startGamePanel->SetActive(true);
    engine.Tick();
    return *menu->startGamePanel->Get<StartGameManager>();
  }

  // Needs Open() first and an ID that has a card, because the lookup result is used unchecked. The
  // tutorial's card is LevelCard0.
  Card& CardOf(int levelID) {
    Node* node = menu->startGamePanel->FindInSubtree("LevelCard" + std::to_string(levelID));
    return *node->Get<Card>();
  }

  // EnergyCharge(int) adds to the charge instead of replacing it, so the difference is passed:
  // from 20, SetCharge(4) adds -16.
  void SetCharge(int charge) { game->EnergyCharge(charge - game->EnergyCharge()); }
  void SetStars(int level, int stars) { engine.Prefs().SetInt("Level" + std::to_string(level) + "Stars", stars); }
  static std::string TextOf(const Ref<Node>& node) { return node->GetUi()->text; }

  // Declared before the raw pointers below, which point to nodes and components that live in this
  // engine and are not owned by the fixture.
  Engine engine;
  GameConfig config;
  GameController* game = nullptr;
  MenuManager* menu = nullptr;
  Node* screen = nullptr;
};

// Levels 0 and 1 are open from the start; a later one needs at least one star on the level before
// it, whatever its own stars say.
TEST_F(StartGameTest, CardsOpenOnlyAfterAStarOnTheLevelBeforeAndNeverForAHeroNotOwned) {
  SetStars(1, 1);
  SetStars(3, 3);
  StartGameManager& setup = Open();
  // One card for each configured level plus the tutorial, which is not in config.levels.
  ASSERT_EQ(setup.startButtons.size(), config.levels.size() + 1);
  struct Case {
    int level;
    bool tappable;
    bool lockShown;
  };
  // With stars on 1 and 3 only, level 2 opens through 1 and level 4 through 3. Level 3 stays
  // locked in spite of its own three stars because level 2 has none, and 5 is locked because 4 has
  // none.
  const Case warrior[] = {{0, true, false}, {1, true, false}, {2, true, false}, {3, false, true},
                          {4, true, false}, {5, false, true}, {60, false, true}};
  for (const Case& c : warrior) {
    Card& card = CardOf(c.level);
    EXPECT_EQ(card.IsTappable(), c.tappable) << "level " << c.level;
    EXPECT_EQ(IsShown(card.lockImage), c.lockShown) << "level " << c.level;
    EXPECT_EQ(IsShown(card.energyCostText), !c.lockShown) << "level " << c.level;
    EXPECT_EQ(card.backgroundPanel->GetUi()->color, c.lockShown ? card.greyBack : card.brownBack);
  }
  // Stars as stored, lit from the left.
  EXPECT_EQ(CardOf(1).starSlots[0]->GetUi()->sprite, CardOf(1).starOn);
  EXPECT_EQ(CardOf(1).starSlots[1]->GetUi()->sprite, CardOf(1).starOff);

  // The Mage is not owned: no card can be tapped, not even the always-open ones.
  setup.NextHeroButton();
  EXPECT_TRUE(IsShown(setup.lockImage));
  for (int level : {0, 1, 2, 4}) EXPECT_FALSE(CardOf(level).IsTappable()) << "level " << level;
  EXPECT_FALSE(setup.startButton->GetUi()->interactable);
  // Calls the card directly, past the tappable flag, to show that a start is refused even when the
  // tap gets through.
  CardOf(1).ChooseLevel();
  EXPECT_FALSE(setup.loadSceneInProgress);
  // Back to the Warrior, the rule alone decides again.
  setup.PreviousHeroButton();
  // Level 2 was blocked a moment ago under the Mage, so this shows the cards are worked out anew
  // on each hero change.
  EXPECT_TRUE(CardOf(2).IsTappable());
  EXPECT_FALSE(CardOf(3).IsTappable());
}

TEST_F(StartGameTest, AStoredThreeStarLevelShowsTheGoldFrame) {
  // Opens level 3, so that its card has the brown back of an open level; the gold of the stars
  // panel depends on level 3's own three stars.
  SetStars(2, 1);
  SetStars(3, 3);
  Open();
  Card& card = CardOf(3);
  EXPECT_EQ(card.starsPanel->GetUi()->color, card.goldBackStars);
  for (const Ref<Node>& star : card.starSlots) EXPECT_EQ(star->GetUi()->sprite, card.starOn);
  EXPECT_EQ(card.backgroundPanel->GetUi()->color, card.brownBack);
}

TEST_F(StartGameTest, CardTextsAndDangerIconsFollowTheLevel) {
  Open();
  Card& tutorial = CardOf(0);
  // A free level shows a bare zero, while a level with a cost gets a minus sign, as on the first
  // card below.
  EXPECT_EQ(TextOf(tutorial.energyCostText), "0");
  EXPECT_EQ(tutorial.levelNameText->GetUi()->key, "menu_mode_tutorial");
  Card& first = CardOf(1);
  // Level 1 sits at index 0, since the tutorial is not part of the configured list.
  EXPECT_EQ(TextOf(first.energyCostText), "-" + std::to_string(config.levels[0].energyCost));
  EXPECT_EQ(first.levelNameText->GetUi()->argument, "1");
  EXPECT_EQ(TextOf(first.rewardCoinsCountText), std::to_string(config.levels[0].coinsReward));

  struct Difficulty {
    int level;
    const char* key;
    Color color;
  };
  const Difficulty difficulties[] = {{1, "menu_difficulty_easy", {120, 225, 120, 255}},
                                     {21, "menu_difficulty_medium", {240, 232, 96, 255}},
                                     {41, "menu_difficulty_hard", {255, 160, 150, 255}}};
  for (const Difficulty& d : difficulties) {
    const UiElement& text = *CardOf(d.level).levelDifficultyText->GetUi();
    EXPECT_EQ(text.key, d.key);
    EXPECT_EQ(text.color, d.color);
  }

  // Every card shows exactly the dangers its level holds (speed from 2 up).
  for (const LevelParameters& level : config.levels) {
    // Only configured levels are compared; the tutorial is not in this list.
    Card& card = CardOf(level.levelID);
    EXPECT_EQ(IsShown(card.pikeButton), level.pikeCount > 0) << level.levelID;
    EXPECT_EQ(IsShown(card.webButton), level.webCount > 0) << level.levelID;
    EXPECT_EQ(IsShown(card.portalButton), level.portalCount > 0) << level.levelID;
    EXPECT_EQ(IsShown(card.poisonButton), level.poisonCount > 0) << level.levelID;
    EXPECT_EQ(IsShown(card.ghostDamageButton), level.ghostDamage > 0) << level.levelID;
    // A ghost speed of 1 shows no icon, unlike the other dangers, which show theirs from 1 up.
    EXPECT_EQ(IsShown(card.ghostSpeedButton), level.ghostSpeed > 1) << level.levelID;
  }
  // The loop would also pass if no level held a danger. These fixed cards make sure that both a
  // hidden and a shown icon occur.
  EXPECT_FALSE(IsShown(CardOf(1).pikeButton));
  EXPECT_TRUE(IsShown(CardOf(3).pikeButton));
  EXPECT_TRUE(IsShown(CardOf(31).ghostSpeedButton));

  // A danger icon explains itself in the menu's dialog.
  CardOf(31).ghostSpeedButton->GetUi()->Press();
  ASSERT_TRUE(IsShown(menu->dialogPanel));
  EXPECT_EQ(menu->dialogPanel->FindInSubtree("DialogText")->GetUi()->key, "danger_ghost_speed_info");
  EXPECT_EQ(menu->dialogPanel->FindInSubtree("ButtonText")->GetUi()->key, "Ok");
}

TEST_F(StartGameTest, TooLittleEnergyPaysAndTakesNothingAndOffersEnergy) {
  game->Bonus1Count(2);
  StartGameManager& setup = Open();
  // Chosen before the failed start, so the checks below can tell a chosen item from one that was
  // taken.
  setup.UseBonus(1);
  // Written straight to the controller, so the test does not depend on a card's cost: 5 against a
  // charge of 4 is one short.
  game->currentModeEnergyCost = 5;
  SetCharge(4);
  setup.StartButton();
  EXPECT_EQ(game->EnergyCharge(), 4);
  EXPECT_EQ(game->Bonus1Count(), 2);
  EXPECT_FALSE(game->startWithBonus1);
  EXPECT_FALSE(setup.loadSceneInProgress);
  // A refused start leaves no trace in the preferences: neither the hero nor the restore clock is
  // written.
  EXPECT_FALSE(engine.Prefs().HasKey("lastChosenCharacter"));
  EXPECT_FALSE(engine.Prefs().HasKey("TimeFromLastEnergyUpdate"));
  EXPECT_EQ(engine.DefaultAnalytics().Count("StartLevelWhenNotEnoughtEnergy"), 1U);
  EXPECT_EQ(engine.DefaultAnalytics().Count(analytics::kLevelStart), 0U);
  // The shop takes the place of the set-up panel.
  EXPECT_TRUE(IsShown(menu->shopPanel));
  EXPECT_FALSE(IsShown(menu->startGamePanel));
}

TEST_F(StartGameTest, AStartPaysOnceTakesTheChosenItemsAndRemembersTheHero) {
  game->Bonus1Count(2);
  game->Bonus4Count(1);
  // Marks the Thief as owned; without it the start below would be refused.
  engine.Prefs().SetInt("Hero_Thief", 1);
  StartGameManager& setup = Open();
  setup.PreviousHeroButton();  // from the Warrior round to the Thief
  ASSERT_EQ(setup.currentCharacter.Name(), "Thief");
  setup.UseBonus(1);
  // The badge shows what is owned less what is chosen, 2 - 1 = 1, while the stored count stays at
  // 2 until the start.
  EXPECT_EQ(TextOf(setup.bonusCountText[0]), "1");  // one left while one is chosen
  EXPECT_EQ(game->Bonus1Count(), 2);                // nothing taken before the start
  setup.UseBonus(4);
  setup.UseBonus(4);  // chosen and put back
  SetCharge(10);
  const int cost = config.levels[0].energyCost;

  Card& first = CardOf(1);
  first.ChooseLevel();
  first.ChooseLevel();  // a second tap while loading
  setup.StartButton();  // and a direct second start
  // Three start attempts, one payment: the later two find a load already in progress.
  EXPECT_EQ(game->EnergyCharge(), 10 - cost);
  EXPECT_EQ(game->Bonus1Count(), 1);
  // Toggled twice, so item 4 is not chosen and its count stays at 1.
  EXPECT_EQ(game->Bonus4Count(), 1);
  EXPECT_TRUE(game->startWithBonus1);
  EXPECT_FALSE(game->startWithBonus4);
  EXPECT_EQ(game->currentPlayerClass, PlayerClass::Thief);
  EXPECT_EQ(game->currentModeLevelID, 1);
  // The hero is remembered by position in the carousel, where the Thief is number 5 counted from
  // 0.
  EXPECT_EQ(engine.Prefs().GetInt("lastChosenCharacter", -1), 5);
  EXPECT_TRUE(setup.loadSceneInProgress);
  EXPECT_FALSE(IsShown(menu->startGamePanel));

  ASSERT_EQ(engine.DefaultAnalytics().Count(analytics::kLevelStart), 1U);
  const AnalyticsEvent& start = engine.DefaultAnalytics().Events().back();
  // A parameter that is missing comes back as a default-constructed value, so its check fails
  // instead of reading past the list.
  auto param = [&](const char* name) {
    for (const AnalyticsParam& p : start.params) {
      if (p.name == name) return p.value;
    }
    return decltype(AnalyticsParam::value){};
  };
  EXPECT_EQ(std::get<std::string>(param("character")), "Thief");
  EXPECT_EQ(std::get<std::string>(param("LevelName")), "Level 1");
  // The item flags are sent as the words "True" and "False", not as booleans.
  EXPECT_EQ(std::get<std::string>(param("PotionBonus")), "True");
  EXPECT_EQ(std::get<std::string>(param("TorchBonus")), "False");
  // The event carries the charge left after paying.
  EXPECT_EQ(std::get<long long>(param("CurrentEnergy")), 10 - cost);
}

TEST_F(StartGameTest, AHeroNotOwnedIsRefusedAtTheStartItself) {
  engine.Prefs().SetInt("lastChosenCharacter", 1);  // the Mage, never bought
  StartGameManager& setup = Open();
  SetCharge(10);
  // Ten energy easily covers a cost of 2, so ownership alone can be the reason for the refusal.
  game->currentModeEnergyCost = 2;
  setup.StartButton();
  EXPECT_FALSE(setup.loadSceneInProgress);
  EXPECT_EQ(game->EnergyCharge(), 10);
  EXPECT_TRUE(engine.log.Contains("not owned"));
}

TEST_F(StartGameTest, TheRestoreClockStartsWhenAStartTakesAFullChargeBelowTheCap) {
  using namespace std::chrono;
  const int cap = game->MaxEnergyCharge();
  struct Case {
    int charge;
    int cost;
    bool written;
  };
  // The time is written only when the charge goes from the cap or above to below it. With a cap of
  // 20: 20 to 15 and 23 to 18 write it; 18 to 13 does not, as the charge was already below; 23 to
  // 21 and 20 to 20 never get below.
  const Case cases[] = {{cap, 5, true}, {cap - 2, 5, false}, {cap + 3, 5, true}, {cap + 3, 2, false}, {cap, 0, false}};
  for (const Case& c : cases) {
    // A new engine for each case, so a time written by one case cannot be found by the next.
    Engine world;
    world.log.SetStderrLevel(LogLevel::Error);
    // Gives the clock a known time, so the stored text can be compared exactly.
    world.DefaultInternetTime().ReadServer(sys_days(2026y / 12 / 23) + 21h + 33min + 7s);
    GameController& g = world.CreateNode("GameController").Add<GameController>();
    g.ApplyConfig(config);
    Node& hub = world.CreateNode("MenuManager");
    MenuManager& m = hub.Add<MenuManager>();
    Node& root = world.CreateNode("Screen");
    root.AddUi(UiKind::Panel);
    BuildSetupPanel(world, root, m, config);
    m.startGamePanel->SetActive(true);
    world.Tick();
    // Charge and cost are set after the panel is up, and StartButton() is called without choosing
    // a card, so the case's own cost is the one paid.
    g.EnergyCharge(c.charge - g.EnergyCharge());
    g.currentModeEnergyCost = c.cost;
    m.startGamePanel->Get<StartGameManager>()->StartButton();
    EXPECT_EQ(g.EnergyCharge(), c.charge - c.cost);
    EXPECT_EQ(world.Prefs().HasKey("TimeFromLastEnergyUpdate"), c.written) << c.charge << " - " << c.cost;
    if (c.written) {
      EXPECT_EQ(world.Prefs().GetString("TimeFromLastEnergyUpdate", ""), "2026-12-23T21:33:07.000Z");
    }
  }
}

TEST_F(StartGameTest, AStoredHeroOutsideTheRosterShowsTheWarrior) {
  // One value past the end of the roster and one before its start; both fall back to index 0 and
  // leave a log line.
  for (const int stored : {9, -1}) {
    Engine world;
    world.log.SetStderrLevel(LogLevel::Error);
    world.Prefs().SetInt("lastChosenCharacter", stored);
    world.CreateNode("GameController").Add<GameController>().ApplyConfig(config);
    MenuManager& m = world.CreateNode("MenuManager").Add<MenuManager>();
    Node& root = world.CreateNode("Screen");
    root.AddUi(UiKind::Panel);
    BuildSetupPanel(world, root, m, config);
    m.startGamePanel->SetActive(true);
    world.Tick();
    const StartGameManager& setup = *m.startGamePanel->Get<StartGameManager>();
    EXPECT_EQ(setup.currentCharacterIndex, 0) << stored;
    EXPECT_EQ(setup.currentCharacter.Name(), "Warrior") << stored;
    EXPECT_TRUE(world.log.Contains("lastChosenCharacter holds " + std::to_string(stored))) << stored;
  }
}

TEST_F(StartGameTest, CarouselWrapsBothWays) {
  StartGameManager& setup = Open();
  // From index 0 a step back goes round to the last hero, and the step forward returns to the
  // first.
  setup.PreviousHeroButton();
  EXPECT_EQ(setup.currentCharacter.Name(), "Thief");
  EXPECT_EQ(setup.characterImage->GetUi()->sprite, Asset("portrait_Thief"));
  setup.NextHeroButton();
  EXPECT_EQ(setup.currentCharacter.Name(), "Warrior");
  // The panel shows 4 less the ratio, so a ratio of 1 would read as 3.
  EXPECT_EQ(setup.characterDamageRatio->GetUi()->argument,
            std::to_string(4 - game->GetCharacterByPlayerClass(PlayerClass::Warrior).DamageRatio()));
}

TEST_F(StartGameTest, TheListOpensAtTheLastLevelSetUp) {
  // 1 is the top of the list and 0 the bottom: 1 - index / (count - 1), so card 30 of 61 gives 1 -
  // 30/60 = 0.5.
  EXPECT_FLOAT_EQ(StartGameManager::ScrollPositionFor(0, 61), 1.0F);
  EXPECT_FLOAT_EQ(StartGameManager::ScrollPositionFor(30, 61), 0.5F);
  EXPECT_NEAR(StartGameManager::ScrollPositionFor(60, 61), 0.0F, 1e-6F);  // single precision, as the list takes it
  EXPECT_FLOAT_EQ(StartGameManager::ScrollPositionFor(3, 1), 1.0F);       // one card: nothing to scroll
  // Beyond the last level, so the list opens at its end and the stored value is logged.
  engine.Prefs().SetInt("currentLevelID", 999);
  StartGameManager& setup = Open();
  EXPECT_NEAR(setup.chooseLevelPanel->GetUi()->value, 0.0F, 1e-6F);
  EXPECT_TRUE(engine.log.Contains("currentLevelID holds 999"));
}

TEST_F(StartGameTest, ItemTogglesOpenTheShopWhenEmptyAndMoveTheItemTutorialsOn) {
  game->Bonus1Count(1);
  game->Bonus4Count(1);
  engine.Prefs().SetInt("TorchTutorial", 4);
  StartGameManager& setup = Open();
  std::string tab;
  setup.onOpenShopTab = [&](const std::string& t) { tab = t; };
  // Stands for a tutorial step in progress; using the item has to take this mask away and move the
  // step on.
  menu->startGameMask->SetActive(true);

  setup.UseBonus(1);
  EXPECT_EQ(engine.Prefs().GetInt("StartGameTutorial", 0), 1);
  EXPECT_FALSE(IsShown(menu->startGameMask));
  EXPECT_TRUE(IsShown(setup.chooseLevelMask));
  EXPECT_TRUE(IsShown(setup.bonusToggle[0]));
  // Asks the badge node for its own flag, as the badge itself is switched off and not just the
  // text in it.
  EXPECT_FALSE(setup.bonusCountText[0]->Parent()->ActiveSelf());  // the badge gives way to the check mark
  EXPECT_EQ(TextOf(setup.bonusAnimation[0]), "-1");
  EXPECT_EQ(setup.bonusCountText[0]->GetUi()->color, (Color{255, 120, 110, 255}));
  setup.UseBonus(1);
  EXPECT_EQ(TextOf(setup.bonusAnimation[0]), "+1");
  EXPECT_EQ(TextOf(setup.bonusCountText[0]), "1");

  // Raised again because the first item hid it; item 4 moves the torch tutorial from 4 to 5.
  menu->startGameMask->SetActive(true);
  setup.UseBonus(4);
  EXPECT_EQ(engine.Prefs().GetInt("TorchTutorial", 0), 5);
  EXPECT_FALSE(IsShown(menu->startGameMask));

  setup.UseBonus(2);  // no antidote: the shop's items instead
  EXPECT_FALSE(setup.useBonus2);
  EXPECT_EQ(tab, StartGameManager::kBonusTab);
  EXPECT_TRUE(IsShown(menu->shopPanel));
  EXPECT_FALSE(IsShown(menu->startGamePanel));
}

TEST_F(StartGameTest, DifficultyTogglesSetAQuickRunAndRememberTheMode) {
  StartGameManager& setup = Open();
  setup.ToggleHardMode();
  EXPECT_EQ(engine.Prefs().GetString("mode", ""), "Hard");
  EXPECT_EQ(game->currentMode, GameMode::Hard);
  // A quick run has no level of its own and uses ID 0, the same ID the tutorial card sets.
  EXPECT_EQ(game->currentModeLevelID, 0);
  EXPECT_EQ(game->currentModeEnergyCost, config.Mode(GameMode::Hard).energyCost);
  SetCharge(30);
  // Starts the mode just toggled without any card, at the mode's own cost.
  setup.StartSelectedModeButton();
  EXPECT_TRUE(setup.loadSceneInProgress);
  EXPECT_EQ(game->EnergyCharge(), 30 - config.Mode(GameMode::Hard).energyCost);
}

TEST_F(StartGameTest, RepeatedOrImpossibleCardsAreLeftOutOfTheList) {
  const std::size_t real = config.levels.size();
  // Changes only this test's copy, and does so before Open(), which builds the cards from it.
  config.levels.push_back(config.levels[1]);  // level 2 again
  LevelParameters odd = config.levels[0];
  odd.levelID = -3;
  config.levels.push_back(odd);
  engine.Prefs().SetInt("currentLevelID", 2);
  StartGameManager& setup = Open();
  EXPECT_EQ(setup.startButtons.size(), real + 1);
  EXPECT_EQ(engine.log.Count("is a repeat or not a level"), 2U);
  // The position counts only the cards that were kept; counting the two left out would shift the
  // list. With 61 cards, level 2 sits at 1 - 2/60, about 0.967.
  EXPECT_NEAR(setup.chooseLevelPanel->GetUi()->value,
              StartGameManager::ScrollPositionFor(2, static_cast<int>(real) + 1), 1e-6F);
}

TEST_F(StartGameTest, AnEmptyLevelListStillOffersTheTutorialCard) {
  config.levels.clear();
  // A remembered level that no longer has a card; with a single card the list simply stays at the
  // top.
  engine.Prefs().SetInt("currentLevelID", 7);
  StartGameManager& setup = Open();
  ASSERT_EQ(setup.startButtons.size(), 1U);
  EXPECT_FLOAT_EQ(setup.chooseLevelPanel->GetUi()->value, 1.0F);
  SetCharge(5);
  CardOf(0).ChooseLevel();
  EXPECT_TRUE(setup.loadSceneInProgress);
  EXPECT_EQ(game->currentModeLevelID, 0);
  // Without configured levels the tutorial's board still comes from TutorialLevel().
  EXPECT_EQ(game->currentModeTileCount, TutorialLevel(3).tileCount);
  EXPECT_EQ(game->EnergyCharge(), 5);  // the tutorial board costs nothing
}

TEST(StartGameLanguageTest, CardsAndTheHeroFollowALanguageChange) {
  auto loaded = LoadGameConfig(DefaultDataDir());
  ASSERT_TRUE(loaded.config) << loaded.error;
  Engine engine;
  engine.log.SetStderrLevel(LogLevel::Error);
  // Comes before the lookup of the LocalizationManager below, which the test needs for changing
  // the language.
  BuildGameState(engine, *loaded.config);
  MenuManager& menu = engine.CreateNode("MenuManager").Add<MenuManager>();
  LocalizationManager* l10n = engine.GetInstance<LocalizationManager>();
  ASSERT_NE(l10n, nullptr);
  // Counted before the panel exists, so the last check can show that every subscription the panel
  // added is gone again.
  const std::size_t before = l10n->LanguageChanged.SubscriberCount();
  Node& screen = engine.CreateNode("Screen");
  screen.AddUi(UiKind::Panel);
  BuildSetupPanel(engine, screen, menu, *loaded.config);
  menu.startGamePanel->SetActive(true);
  engine.Tick();
  EXPECT_GT(l10n->LanguageChanged.SubscriberCount(), before);
  // Changed while the panel is open, so the texts below must have been refreshed in place and not
  // built in Russian.
  l10n->ChangeLanguage(Language::russian);
  const StartGameManager& setup = *menu.startGamePanel->Get<StartGameManager>();
  const Card& first = *menu.startGamePanel->FindInSubtree("LevelCard1")->Get<Card>();
  EXPECT_EQ(first.levelNameText->GetUi()->text, "Уровень 1");
  EXPECT_EQ(first.levelDifficultyText->GetUi()->text, "Легко");
  EXPECT_EQ(setup.characterName->GetUi()->text, "Воин");
  // Gone with the panel, the cards take no more language changes.
  engine.Destroy(*menu.startGamePanel);
  // The count is read only after a tick has followed the Destroy() call. The references setup and
  // first must not be used from here on.
  engine.Tick();
  l10n->ChangeLanguage(Language::english);
  EXPECT_EQ(l10n->LanguageChanged.SubscriberCount(), before);
}

}  // namespace
}  // namespace cw
