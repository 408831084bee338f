/*
 * Measures how the simulated player fares on a level and writes the result as JSON. BalanceLevel
 * runs Simulate once per class and appends its figures, so stats and classes match by position.
 * BalanceLine relies on that pairing to name the win rates, then folds the classes into one line.
 */
#include "sim/Balance.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/GameController.h"

namespace cw {

namespace {

// Takes a copy because it sorts. An even count averages the middle two: 10, 20, 40, 50 gives 30;
// an empty list gives 0.
double MedianOf(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

}  // namespace

LevelBalance BalanceLevel(const GameConfig& config, const LevelParameters& level, const BalanceOptions& options) {
  LevelBalance balance{level, options.classes, {}};
  for (const PlayerClass hero : options.classes) {
    ReplayHeader header;
    header.seed = options.seed;
    header.level = level;
    header.hero = hero;
    header.keys = FinishedTutorialKeys();
    header.version = CW_VERSION;
    header.dataHash = config.runDataHash;
    balance.stats.push_back(Simulate(config, header, options.runs));
  }
  return balance;
}

std::string BalanceLine(const LevelBalance& balance) {
  nlohmann::ordered_json winRate = nlohmann::ordered_json::object();
  int runs = 0;
  int wins = 0;
  int stalled = 0;
  int stars[3] = {0, 0, 0};
  std::vector<double> scores;
  std::vector<double> steps;
  std::map<std::string, int> causes;
  // Stops at the shorter list, so a class without figures is left out.
  for (std::size_t i = 0; i < balance.stats.size() && i < balance.classes.size(); ++i) {
    const SimulationStats& s = balance.stats[i];
    winRate[GameController::PlayerClassToString(static_cast<int>(balance.classes[i]))] = s.winRate;
    // The largest count, not the sum, unlike the totals below: three classes of 100 runs give
    // "runs" 100, while "wins" can reach 300.
    runs = std::max(runs, s.runs);
    wins += s.wins;
    stalled += s.stalled;
    for (int k = 0; k < 3; ++k) stars[k] += s.stars[k];
    for (const auto& [cause, count] : s.causes) causes[cause] += count;
    scores.push_back(s.medianScore);
    steps.push_back(s.medianSteps);
  }
  nlohmann::ordered_json line;
  line["level"] = balance.level.levelID;
  line["mode"] = GameModeName(balance.level.gameMode);
  line["tileCount"] = balance.level.tileCount;
  line["runs"] = runs;  // per class
  line["winRate"] = std::move(winRate);
  line["wins"] = wins;
  line["stalled"] = stalled;
  line["stars"] = {{"1", stars[0]}, {"2", stars[1]}, {"3", stars[2]}};
  line["medianScore"] = MedianOf(std::move(scores));
  line["medianSteps"] = MedianOf(std::move(steps));
  line["causes"] = causes;  // why the runs not won ended, over all its classes
  return line.dump();
}

}  // namespace cw
