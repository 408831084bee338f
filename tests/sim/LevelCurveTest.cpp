#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "core/GameController.h"
#include "sim/Balance.h"

namespace cw {
namespace {

// Whether a card brings a danger the journey has not shown yet: a harder mode, a trap kind
// met for the first time, or a ghost whose speed and power together no earlier card reached.
std::vector<bool> NewDangers(const std::vector<LevelParameters>& levels) {
  std::vector<bool> fresh;
  std::vector<std::pair<int, int>> ghosts;
  bool kinds[4] = {};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const LevelParameters& l = levels[i];
    bool isNew = i > 0 && l.gameMode != levels[i - 1].gameMode;
    const int counts[4] = {l.pikeCount, l.webCount, l.portalCount, l.poisonCount};
    for (int k = 0; k < 4; ++k) {
      if (counts[k] > 0 && !kinds[k]) isNew = kinds[k] = true;
    }
    const bool matched = std::any_of(ghosts.begin(), ghosts.end(), [&](const std::pair<int, int>& g) {
      return g.first >= l.ghostSpeed && g.second >= l.ghostDamage;
    });
    if (!matched) {
      isNew = isNew || !ghosts.empty();
      ghosts.emplace_back(l.ghostSpeed, l.ghostDamage);
    }
    fresh.push_back(isNew);
  }
  return fresh;
}

// The difficulty curve of the level list as the expert bot plays it, on few runs (the full
// sweep with more runs is `cryptwake-cli balance`): an easy first level, no cliff but where a
// new danger comes in, a last stretch neither trivial nor hopeless, every class in with a chance.
TEST(LevelCurveTest, TheLevelListFallsGentlyFromAnEasyStartToAHardButWinnableEnd) {
  auto loaded = LoadGameConfig(DefaultDataDir());
  ASSERT_TRUE(loaded.config) << loaded.error;
  const std::vector<LevelParameters>& levels = loaded.config->levels;
  ASSERT_EQ(levels.size(), 60U);
  BalanceOptions options;
  options.runs = 40;
  options.classes = {PlayerClass::Warrior};
  std::vector<double> rate;
  rate.reserve(levels.size());
  for (const LevelParameters& level : levels)
    rate.push_back(BalanceLevel(*loaded.config, level, options).stats[0].winRate);

  EXPECT_GE(rate[0], 0.9) << "level 1";
  const std::vector<bool> fresh = NewDangers(levels);
  for (std::size_t i = 1; i < rate.size(); ++i) {
    // Forty runs a level leave a level's figure some ten points either way.
    if (!fresh[i]) {
      EXPECT_LE(rate[i - 1] - rate[i], 0.3) << "a cliff at level " << i + 1;
    }
  }
  const double lastTen = std::accumulate(rate.end() - 10, rate.end(), 0.0) / 10;
  EXPECT_GE(lastTen, 0.35);
  EXPECT_LE(lastTen, 0.7);

  // The weakest class, where each band starts and ends.
  options.classes = {PlayerClass::Warrior,   PlayerClass::Mage,   PlayerClass::Ranger,
                     PlayerClass::Barbarian, PlayerClass::Knight, PlayerClass::Thief};
  for (const std::size_t level : {0U, 19U, 20U, 39U, 40U, 59U}) {
    const LevelBalance b = BalanceLevel(*loaded.config, levels[level], options);
    for (std::size_t c = 0; c < b.stats.size(); ++c) {
      EXPECT_GE(b.stats[c].winRate, 0.2) << "level " << level + 1 << ", "
                                         << GameController::PlayerClassToString(static_cast<int>(b.classes[c]));
    }
  }
}

}  // namespace
}  // namespace cw
