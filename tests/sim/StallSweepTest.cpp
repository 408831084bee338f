#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/GameController.h"
#include "sim/Simulator.h"

namespace cw {
namespace {

// Every run ends: from every state some input the player can see, or the
// ghost, moves it on. The bot plays each class on the sample levels and the
// three tutorial stages; a run that reaches the step or time cap has stalled.
// The novice bot plays here: it keeps walking, so a run it cannot end is the game's fault.
TEST(StallSweepTest, NoRunOfAnyClassLevelOrTutorialStageStalls) {
  auto loaded = LoadGameConfig(DefaultDataDir());
  ASSERT_TRUE(loaded.config) << loaded.error;
  struct Board {
    std::string name;
    LevelParameters level;
    PreferenceMap keys;
  };
  std::vector<Board> boards;
  for (const char* file : {"easy-8x8.json", "medium-8x8.json"}) {
    std::ifstream in(std::string(CW_SOURCE_DIR) + "/tools/levels/" + file);
    std::stringstream text;
    text << in.rdbuf();
    auto level = ParseLevel(text.str());
    ASSERT_TRUE(level.value) << file << ": " << level.error;
    boards.push_back({file, *level.value, FinishedTutorialKeys()});
  }
  for (int stage = 1; stage <= 3; ++stage) {
    boards.push_back({"tutorial stage " + std::to_string(stage), TutorialLevel(stage), TutorialStageKeys(stage)});
  }
  constexpr int kSeeds = 12;
  for (const Board& board : boards) {
    for (int hero = 0; hero < 6; ++hero) {
      ReplayHeader header;
      header.level = board.level;
      header.hero = static_cast<PlayerClass>(hero);
      header.keys = board.keys;
      for (int seed = 1; seed <= kSeeds; ++seed) {
        header.seed = static_cast<std::uint64_t>(seed);
        const RunResult result = PlayWithBot(*loaded.config, header, nullptr, BotKind::Novice);
        EXPECT_NE(result.outcome, "running")
            << board.name << ", " << GameController::PlayerClassToString(hero) << ", seed " << seed << ": stalled in "
            << result.state << " after " << result.steps << " steps";
      }
    }
  }
}

// Boards where the expert once never ended its run: shut in by known walls and portals with
// the ghost asleep (the portal's throw is the way out), and at a home with one way out and
// the ghost waiting on it (it never moves while the hero is home).
TEST(StallSweepTest, TheExpertEndsRunsWhereItOnceWanderedOrWaitedForever) {
  auto loaded = LoadGameConfig(DefaultDataDir());
  ASSERT_TRUE(loaded.config) << loaded.error;
  std::ifstream in(std::string(CW_SOURCE_DIR) + "/tools/levels/medium-8x8.json");
  std::stringstream text;
  text << in.rdbuf();
  auto level = ParseLevel(text.str());
  ASSERT_TRUE(level.value) << level.error;
  ReplayHeader header;
  header.level = *level.value;
  header.hero = PlayerClass::Knight;
  header.keys = FinishedTutorialKeys();
  for (const std::uint64_t seed : {115U, 278U, 456U}) {
    header.seed = seed;
    const RunResult result = PlayWithBot(*loaded.config, header, nullptr, BotKind::Expert);
    EXPECT_NE(result.outcome, "running") << "seed " << seed << ": stalled in " << result.state << " after "
                                         << result.steps << " steps";
  }
}

}  // namespace
}  // namespace cw
