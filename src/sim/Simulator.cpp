#include "sim/Simulator.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/StarRule.h"
#include "platform/TextFile.h"
#include "sim/Bot.h"
#include "turns/SceneController.h"

namespace cw {

namespace {
double Median(std::vector<int> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}
}  // namespace

RunResult PlayWithBot(const GameConfig& config, const ReplayHeader& header, Replay* replay) {
  RunSession session(config, header);
  Bot bot(header.seed);
  // The bot plays at double speed, as a player with the speed-up button on would.
  session.Schedule({1, PressButton{"speedUp"}});
  int inputs = 0;
  while (!session.IsOver() && session.GetEngine().TickCount() < kMaxRunTicks) {
    const std::uint64_t coming = session.GetEngine().TickCount() + 1;
    if (coming > 1) {
      if (const SceneController* scene = session.Scene()) {
        if (scene->StepCountForLeaderboard() > kMaxBotSteps || inputs > kMaxBotInputs) break;
        if (auto input = bot.Decide(*scene)) {
          session.Schedule({coming, *input});
          ++inputs;
        }
      }
    }
    session.Tick();
  }
  if (replay != nullptr) {
    replay->header = header;
    replay->inputs = session.Applied();
  }
  return session.Result();
}

SimulationStats Simulate(const GameConfig& config, const ReplayHeader& header, int runs, const std::string& recordDir) {
  SimulationStats stats;
  std::vector<int> scores;
  std::vector<int> steps;
  std::vector<int> deaths;
  if (!recordDir.empty()) {
    std::error_code error;
    if (std::filesystem::exists(recordDir, error) && !std::filesystem::is_directory(recordDir, error)) {
      stats.recordError = "the replay directory " + recordDir + " is a file, not a directory";
      return stats;
    }
    std::filesystem::create_directories(recordDir, error);
    if (error) {
      stats.recordError = "cannot make the replay directory " + recordDir + ": " + error.message();
      return stats;
    }
  }
  const auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) {
    ReplayHeader run = header;
    run.seed = header.seed + static_cast<std::uint64_t>(i);
    Replay replay;
    const RunResult result = PlayWithBot(config, run, recordDir.empty() ? nullptr : &replay);
    stats.runs += 1;
    scores.push_back(std::max(0, result.score));
    steps.push_back(result.steps);
    deaths.push_back(result.deaths);
    if (result.outcome == "running") stats.stalled += 1;
    if (result.outcome == "win") {
      stats.wins += 1;
      stats.stars[StarsForWin(run.level.levelID, run.level.gameMode, result.deaths) - 1] += 1;
    }
    if (!recordDir.empty()) {
      const std::string path =
          (std::filesystem::path(recordDir) / ("run-" + std::to_string(i + 1) + ".jsonl")).string();
      if (std::string error = WriteTextFile(path, WriteReplay(replay)); !error.empty()) {
        stats.recordError = "the replay " + path + " " + error;
        return stats;
      }
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  stats.winRate = stats.runs > 0 ? static_cast<double>(stats.wins) / stats.runs : 0.0;
  stats.medianScore = Median(scores);
  stats.medianSteps = Median(steps);
  stats.medianDeaths = Median(deaths);
  stats.runsPerSecond = seconds > 0.0 ? stats.runs / seconds : 0.0;
  return stats;
}

}  // namespace cw
