#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/GameConfig.h"
#include "core/GameTypes.h"
#include "core/RunRecord.h"
#include "sim/Simulator.h"

namespace cw {

// What a balance sweep plays: every level of a list, for each class, the same seeds each time.
struct BalanceOptions {
  int runs = 100;
  std::uint64_t seed = 1;
  std::vector<PlayerClass> classes;
};

// The bot's figures on one level, one entry per class in the order the options list them.
struct LevelBalance {
  LevelParameters level;
  std::vector<PlayerClass> classes;
  std::vector<SimulationStats> stats;
};

// `runs` bot runs of `level` for each class, as a player who has finished the tutorial,
// carrying no items; seeds options.seed, options.seed + 1, ... for every level and class alike.
LevelBalance BalanceLevel(const GameConfig& config, const LevelParameters& level, const BalanceOptions& options);

// One JSON line of a level's figures (no line break): "level", "mode", "tileCount", "runs",
// "winRate" by class name, and over all its classes "wins", "stalled", "stars" {"1","2","3"},
// "medianScore" and "medianSteps" (the median of the classes' medians), and "causes" of the runs
// not won.
std::string BalanceLine(const LevelBalance& balance);

}  // namespace cw
