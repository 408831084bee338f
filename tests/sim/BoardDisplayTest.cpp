#include <gtest/gtest.h>

#include "RunFixture.h"
#include "presentation/LocalizationManager.h"
#include "sim/Simulator.h"
#include "turns/GameplayHelpFunctions.h"

namespace cw {
namespace {

using BoardDisplayTest = test::RunFixture;

TEST_F(BoardDisplayTest, LitPathPicturesFollowTheLitSides) {
  Begin(OpenRoom(), PlayerClass::Warrior);
  TileManager& t = Tile(2, 2);
  const TilePictureSet& p = *t.pictures;
  struct Case {
    bool centre, left, top, right, bottom;
    Asset expected;
  };
  const Case cases[] = {
      {false, false, false, true, false, p.tileR}, {false, false, false, false, true, p.tileB},
      {false, true, true, false, false, p.tileL},  // without the centre only the first lit side shows
      {true, false, false, false, false, p.tileC}, {true, false, false, false, true, p.tileCB},
      {true, true, true, false, false, p.tileCLT}, {true, true, true, true, false, p.tileCLTR},
      {true, true, false, true, true, p.tileCRBL}, {true, true, true, true, true, p.tileEmpty},
  };
  for (const Case& c : cases) {
    t.centerVisited = c.centre;
    t.leftVisited = c.left;
    t.topVisited = c.top;
    t.rightVisited = c.right;
    t.bottomVisited = c.bottom;
    t.ChangeLightning();
    EXPECT_EQ(t.lightTile->GetUi()->sprite, c.expected) << c.expected.Name();
  }
}

TEST_F(BoardDisplayTest, HighlightSkipsKnownWallsAndWarnsOfSeenTraps) {
  LevelParameters level = OpenRoom();
  level.removeWallsCount = 0;
  Begin(level, PlayerClass::Warrior);
  Tap(1, 1);
  ASSERT_TRUE(RunUntilHeroTurn());
  TileManager& here = Tile(1, 1);
  // Make the top wall known and put a seen trap on the right.
  here.top = Tile(2, 1).bot = true;
  if (!here.topWall) here.topWall = Tile(0, 0).topWall;  // any piece will do as the known wall
  here.topWall->GetNode().SetActive(true);
  here.right = Tile(1, 2).left = false;
  Tile(1, 2).isPikeTrap = Tile(1, 2).isTrap = Tile(1, 2).visibleTrap = true;
  here.LightupAdjancedTiles(here, false);
  here.LightupAdjancedTiles(here, true);
  EXPECT_FALSE(IsShown(Tile(2, 1).button)) << "behind a known wall: not offered";
  EXPECT_TRUE(IsShown(Tile(1, 2).button));
  EXPECT_EQ(Tile(1, 2).button->GetUi()->sprite, Tile(1, 2).pictures->redTile);
  EXPECT_FLOAT_EQ(Tile(1, 2).button->LocalEuler().z, 0.0F);
  here.LightupAdjancedTiles(here, false);
  EXPECT_FALSE(IsShown(Tile(2, 1).button));
  EXPECT_FALSE(IsShown(Tile(1, 2).button)) << "switching off reaches every side";
}

TEST_F(BoardDisplayTest, HintsShowOnceUnlessForcedInTheTutorialAndCheckStateRunsEitherWay) {
  Begin(OpenRoom(), PlayerClass::Warrior);
  SceneController& scene = Scene();
  ASSERT_TRUE(IsShown(scene.tapTileInfoPanel)) << "the run's first hint";
  GameplayHelpFunctions::ShowTutorial(scene.wallInfoPanel, "wallInfoPanelShown", false, false);
  EXPECT_FALSE(IsShown(scene.wallInfoPanel)) << "one hint at a time: it waits for the one up";
  EXPECT_TRUE(IsShown(scene.backgroundInfoPanel));
  RunSeconds(1.0);          // past the close button's lock
  Press("closeInfoPanel");  // the start hint
  EXPECT_FALSE(IsShown(scene.tapTileInfoPanel));
  EXPECT_TRUE(IsShown(scene.wallInfoPanel)) << "the waiting hint follows";
  EXPECT_TRUE(IsShown(scene.backgroundInfoPanel));
  Press("closeInfoPanel");
  EXPECT_TRUE(IsShown(scene.wallInfoPanel)) << "locked for a second again";
  RunSeconds(1.0);
  Press("closeInfoPanel");
  EXPECT_FALSE(IsShown(scene.backgroundInfoPanel)) << "the backdrop goes with the last hint";
  GameplayHelpFunctions::ShowTutorial(scene.wallInfoPanel, "wallInfoPanelShown", false, false);
  EXPECT_FALSE(IsShown(scene.wallInfoPanel)) << "once per installation";
  scene.currentLevelID = 0;
  GameplayHelpFunctions::ShowTutorial(scene.wallInfoPanel, "wallInfoPanelShown", false, true);
  EXPECT_TRUE(IsShown(scene.wallInfoPanel)) << "forced on level 0";
  scene.currentLevelID = 1;
  scene.currentState = GameState::SetPlayersStartPoint;
  const int score = scene.totalScore;
  GameplayHelpFunctions::ShowTutorial(scene.zoomInfoPanel, "wallInfoPanelShown", true, false);
  EXPECT_NE(scene.totalScore, score) << "checkState ran the state check (here: placement and score)";
}

// The HUD tells what the rules count: the steps left as a number on a bar of a part a point with
// the fall line at 3, the coins this run has picked up, and an event's message only for a moment.
TEST_F(BoardDisplayTest, HudCountsStepsAndCoinsAndEventMessagesPass) {
  LevelParameters level = OpenRoom();
  level.coinsCount = 1;
  Begin(level, PlayerClass::Warrior);
  Tile(1, 3).isBonus = true;
  Tile(1, 3).isTileWithCoins = true;
  Tap(1, 1);
  ASSERT_TRUE(RunUntilHeroTurn());
  const UiElement& bar = *Hero().stepSlider->GetUi();
  EXPECT_EQ(bar.segments, Hero().startMovementRate);
  EXPECT_FLOAT_EQ(bar.mark, 3.0F / static_cast<float>(Hero().startMovementRate));
  EXPECT_TRUE(IsShown(Scene().coinsFoundPanel));
  EXPECT_EQ(Scene().coinsFoundText->GetUi()->text, "+0");
  const std::string turnText = Scene().stateText->GetUi()->text;
  for (auto [z, x] : {std::pair{1, 2}, {1, 3}, {2, 3}}) {
    EXPECT_EQ(Hero().stepCountText->GetUi()->text, std::to_string(Hero().StepsLeft()));
    Tap(z, x);
    ASSERT_TRUE(RunUntilHeroTurn());
    EXPECT_EQ(Hero().stepCountText->GetUi()->text, std::to_string(Hero().StepsLeft())) << z << "," << x;
  }
  EXPECT_EQ(Scene().coinsFoundText->GetUi()->text, "+5");

  Scene().SetStateText("mess_task_panel_torch_pickup");
  EXPECT_NE(Scene().stateText->GetUi()->text, turnText);
  RunSeconds(2.0);
  EXPECT_NE(Scene().stateText->GetUi()->text, turnText) << "news stands a moment";
  RunSeconds(1.5);
  EXPECT_EQ(Scene().stateText->GetUi()->text, turnText) << "then the line tells the turn again";
}

// The status line is asked for the same text on every tap; it must still follow a change of language,
// whether made through the options or written into the store, and a counted text in between.
TEST_F(BoardDisplayTest, TheStatusLineAskedAgainFollowsTheLanguage) {
  Begin(OpenRoom(), PlayerClass::Warrior);
  Tap(1, 1);
  ASSERT_TRUE(RunUntilHeroTurn());
  LocalizationManager& l10n = *LocalizationManager::Instance();
  const UiElement& line = *Scene().stateText->GetUi();
  const char* key = "mess_task_panel_player_turn";
  l10n.ChangeLanguage("English");
  Scene().SetStateText(key);
  const std::string english = line.text;
  const Asset europeanFont = line.font;

  l10n.ChangeLanguage("Japanese");
  Scene().SetStateText(key);
  EXPECT_NE(line.text, english);
  EXPECT_EQ(line.text, l10n.GetTranslatedText(key, ""));
  EXPECT_NE(line.font, europeanFont) << "the language's own face";

  Engine::Current().Prefs().SetString("localization", "English");
  Scene().SetStateText(key);
  EXPECT_EQ(line.text, english);
  EXPECT_EQ(line.font, europeanFont);

  Scene().SetStateCount("mess_task_panel_poisoned", 1);
  const std::string counted = line.text;
  Scene().SetStateText("mess_task_panel_poisoned", "1");
  EXPECT_NE(line.text, counted) << "the one-turn form is not the plain text";
  EXPECT_EQ(line.text, l10n.GetTranslatedText("mess_task_panel_poisoned", "1"));
  Scene().SetStateText(key);
  EXPECT_EQ(line.text, english);
}

// A run played undrawn skips the fog and the lit pictures; relit when a window takes it over, the
// board shows what the run drawn all along shows.
TEST(BoardDisplay, AnUndrawnRunRelitShowsTheFogOfADrawnOne) {
  auto loaded = LoadGameConfig(DefaultDataDir());
  ASSERT_TRUE(loaded.config) << loaded.error;
  ReplayHeader header;
  header.seed = 3;
  header.level.levelID = 3;
  header.level.gameMode = GameMode::Medium;
  header.level.tileCount = 6;
  header.level.removeWallsCount = 6;
  header.hero = PlayerClass::Warrior;
  header.keys = FinishedTutorialKeys();
  Replay played;
  PlayWithBot(*loaded.config, header, &played);
  ASSERT_GT(played.inputs.size(), 8U);
  // Halfway through, while much of the board is still dark.
  const std::uint64_t stop = played.inputs[played.inputs.size() / 2].tick;
  const auto playTo = [&](bool drawn) {
    auto session = std::make_unique<RunSession>(*loaded.config, header);
    session->GetEngine().isDrawn = drawn;
    for (const ScriptedInput& input : played.inputs) session->Schedule(input);
    while (session->GetEngine().TickCount() < stop) session->Tick();
    return session;
  };
  const auto drawn = playTo(true);
  const auto undrawn = playTo(false);
  const TileGrid& seen = drawn->Scene()->tilesMatrix;
  const TileGrid& relit = undrawn->Scene()->tilesMatrix;
  undrawn->GetEngine().isDrawn = true;  // the window takes over
  RelightBoard(relit);
  int dark = 0;
  int deep = 0;
  for (int z = 0; z < seen.Size(); ++z) {
    for (int x = 0; x < seen.Size(); ++x) {
      const TileManager& a = seen(z, x);
      const TileManager& b = relit(z, x);
      ASSERT_EQ(a.centerVisited, b.centerVisited) << "the same run: " << z << "," << x;
      dark += a.centerVisited ? 0 : 1;
      EXPECT_EQ(a.fogPiece->ActiveSelf(), b.fogPiece->ActiveSelf()) << z << "," << x;
      // What shows: the fog's soft edges where it lies, the floor where the hero has been or next to it
      // (under the soft edges) and nowhere deep in the dark, the lit paths.
      if (a.fogPiece->ActiveSelf()) {
        EXPECT_EQ(a.fogPiece->GetRenderer()->material, b.fogPiece->GetRenderer()->material) << z << "," << x;
      }
      const bool deepDark = a.fogPiece->ActiveSelf() && a.fogPiece->GetRenderer()->material == Asset("fog_tile_0");
      deep += deepDark ? 1 : 0;
      EXPECT_EQ(a.GetNode().GetRenderer()->enabled, !deepDark) << z << "," << x;
      EXPECT_EQ(b.GetNode().GetRenderer()->enabled, !deepDark) << z << "," << x;
      EXPECT_EQ(a.lightTile->GetUi()->sprite, b.lightTile->GetUi()->sprite) << z << "," << x;
    }
  }
  EXPECT_GT(dark, 0) << "stopped before every tile was seen";
  EXPECT_GT(deep, 0) << "some of the board lay deep in the dark";
  EXPECT_LT(dark, seen.Size() * seen.Size()) << "some of the board was seen";
  // The icons of whose turn it is, looked at well into a ghost's turn: grown and shrunk at once
  // when undrawn, to the sizes the drawn run reaches over its 25 frames.
  const auto into = [&](bool drawnAllAlong, std::uint64_t until) {
    auto session = std::make_unique<RunSession>(*loaded.config, header);
    session->GetEngine().isDrawn = drawnAllAlong;
    for (const ScriptedInput& input : played.inputs) session->Schedule(input);
    int ghostTurnFor = 0;
    while (!session->IsOver() && session->GetEngine().TickCount() < until && ghostTurnFor < 30) {
      session->Tick();
      ghostTurnFor = IsShown(session->Scene()->ghostManager->backgroundIcon) ? ghostTurnFor + 1 : 0;
    }
    return session;
  };
  const auto drawnRun = into(true, played.inputs.back().tick);
  ASSERT_FALSE(drawnRun->IsOver()) << "no ghost's turn of 30 ticks";
  const auto undrawnRun = into(false, drawnRun->GetEngine().TickCount());
  ASSERT_EQ(undrawnRun->GetEngine().TickCount(), drawnRun->GetEngine().TickCount());
  const auto iconScale = [](const RunSession& session, bool ghost) {
    const SceneController& scene = *session.Scene();
    const Node* icon = ghost ? scene.ghostManager->ghostIcon.Get() : scene.playerManager[0]->playerIcon.Get();
    return icon->Parent()->LocalScale();
  };
  for (const bool ghost : {true, false}) {
    EXPECT_NE(iconScale(*drawnRun, ghost), glm::vec3(1.0F)) << (ghost ? "ghost" : "hero") << ": a turn's size";
    EXPECT_EQ(iconScale(*drawnRun, ghost), iconScale(*undrawnRun, ghost)) << (ghost ? "ghost" : "hero");
  }
}

}  // namespace
}  // namespace cw
