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
// The value below which a share q of the sorted values lies, between neighbours as needed.
double Quantile(const std::vector<int>& sorted, double q) {
  if (sorted.empty()) return 0.0;
  const double at = q * static_cast<double>(sorted.size() - 1);
  const auto low = static_cast<std::size_t>(at);
  const std::size_t high = std::min(low + 1, sorted.size() - 1);
  return sorted[low] + (at - static_cast<double>(low)) * (sorted[high] - sorted[low]);
}

Quartiles QuartilesOf(std::vector<int> values) {
  std::sort(values.begin(), values.end());
  return {Quantile(values, 0.25), Quantile(values, 0.5), Quantile(values, 0.75)};
}
}  // namespace

RunResult PlayWithBot(const GameConfig& config, const ReplayHeader& header, Replay* replay, BotKind kind) {
  RunSession session(config, header);
  const std::unique_ptr<Bot> bot = MakeBot(kind, header.seed);
  // The bot plays at double speed, as a player with the speed-up button on would.
  session.Schedule({1, PressButton{"speedUp"}});
  int inputs = 0;
  while (!session.IsOver() && session.GetEngine().TickCount() < kMaxRunTicks) {
    const std::uint64_t coming = session.GetEngine().TickCount() + 1;
    if (coming > 1) {
      if (const SceneController* scene = session.Scene()) {
        if (scene->StepCountForLeaderboard() > kMaxBotSteps || inputs > kMaxBotInputs) break;
        if (auto input = bot->Decide(*scene)) {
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

SimulationStats Simulate(const GameConfig& config, const ReplayHeader& header, int runs, const std::string& recordDir,
                         BotKind bot) {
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
    const RunResult result = PlayWithBot(config, run, recordDir.empty() ? nullptr : &replay, bot);
    stats.runs += 1;
    scores.push_back(std::max(0, result.score));
    steps.push_back(result.steps);
    deaths.push_back(result.deaths);
    if (result.outcome == "running") stats.stalled += 1;
    if (result.outcome != "win") stats.causes[result.outcome == "running" ? "stalled" : result.cause] += 1;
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
  stats.score = QuartilesOf(scores);
  stats.steps = QuartilesOf(steps);
  stats.medianScore = stats.score.median;
  stats.medianSteps = stats.steps.median;
  stats.medianDeaths = QuartilesOf(deaths).median;
  stats.runsPerSecond = seconds > 0.0 ? stats.runs / seconds : 0.0;
  return stats;
}

}  // namespace cw
