#include "sim/Simulator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
  const std::unique_ptr<Bot> bot = MakeBot(kind, header.seed);
  return PlayWithBot(config, header, *bot, replay);
}

RunResult PlayWithBot(const GameConfig& config, const ReplayHeader& header, Bot& bot, Replay* replay) {
  RunSession session(config, header);
  session.GetEngine().isDrawn = false;
  // The bot plays at double speed, as a player with the speed-up button on would.
  session.Schedule({1, PressButton{"speedUp"}});
  int inputs = 0;
  while (true) {
    // The scene looked up once a tick serves both the end test and the bot.
    const SceneController* scene = session.Scene();
    if (RunSession::IsOver(scene) || session.GetEngine().TickCount() >= kMaxRunTicks) break;
    const std::uint64_t coming = session.GetEngine().TickCount() + 1;
    if (coming > 1) {
      if (scene->StepCountForLeaderboard() > kMaxBotSteps || inputs > kMaxBotInputs) break;
      if (auto ok = AcknowledgeDialog(*scene)) session.Schedule({coming, *ok});
      if (auto input = bot.Decide(*scene)) {
        session.Schedule({coming, *input});
        ++inputs;
      } else if (bot.Idle(*scene) && session.PassQuietTicks(kMaxRunTicks - coming + 1) > 0) {
        // Nothing happened on those ticks, or only walks and flights went on (until maybe the last):
        // a bot plays from the tiles, never from where a figure stands on its way, so the scene, the
        // end test and the bot's answer are as they were.
        continue;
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

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // Setting one threshold ends glibc's own adjusting of both: large blocks stay on the heap too.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

int SimulationThreads(int jobs, int runs) {
  if (jobs <= 0) jobs = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(1, std::min(jobs, runs));
}

SimulationStats Simulate(const GameConfig& config, const ReplayHeader& header, int runs,
                         const SimulationOptions& options) {
  SimulationStats stats;
  std::vector<int> scores;
  std::vector<int> steps;
  std::vector<int> deaths;
  const std::string& recordDir = options.recordDir;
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
  // Runs go to whichever thread is free; each result is kept by its index, so the statistics
  // below see them in run order whatever the thread count.
  std::vector<RunResult> results(static_cast<std::size_t>(std::max(0, runs)));
  std::vector<std::string> writeErrors(results.size());
  // The first run whose replay could not be written: every run before it is played, none after.
  std::atomic<int> firstFailed{runs};
  std::atomic<int> next{0};
  std::exception_ptr fault;
  std::mutex faultMutex;
  auto work = [&] {
    try {
      for (int i = next.fetch_add(1); i < runs && i < firstFailed.load(); i = next.fetch_add(1)) {
        ReplayHeader run = header;
        run.seed = header.seed + static_cast<std::uint64_t>(i);
        Replay replay;
        results[static_cast<std::size_t>(i)] =
            PlayWithBot(config, run, recordDir.empty() ? nullptr : &replay, options.bot);
        if (recordDir.empty()) continue;
        const std::string path =
            (std::filesystem::path(recordDir) / ("run-" + std::to_string(i + 1) + ".jsonl")).string();
        if (std::string error = WriteTextFile(path, WriteReplay(replay)); !error.empty()) {
          writeErrors[static_cast<std::size_t>(i)] = "the replay " + path + " " + error;
          for (int failed = firstFailed.load(); i < failed && !firstFailed.compare_exchange_weak(failed, i);) {
          }
        }
      }
    } catch (...) {
      const std::lock_guard lock(faultMutex);
      if (!fault) fault = std::current_exception();
      firstFailed.store(-1);  // the others stop too
    }
  };
  const int threads = SimulationThreads(options.jobs, runs);
  if (threads == 1) {
    work();
  } else {
    std::vector<std::jthread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) pool.emplace_back(work);
  }
  if (fault) std::rethrow_exception(fault);
  if (firstFailed.load() < runs) {
    stats.recordError = writeErrors[static_cast<std::size_t>(firstFailed.load())];
    return stats;
  }
  for (int i = 0; i < runs; ++i) {
    const RunResult& result = results[static_cast<std::size_t>(i)];
    stats.runs += 1;
    scores.push_back(std::max(0, result.score));
    steps.push_back(result.steps);
    deaths.push_back(result.deaths);
    if (result.outcome == "running") stats.stalled += 1;
    if (result.outcome != "win") stats.causes[result.outcome == "running" ? "stalled" : result.cause] += 1;
    if (result.outcome == "win") {
      stats.wins += 1;
      stats.stars[StarsForWin(header.level.levelID, header.level.gameMode, result.deaths) - 1] += 1;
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
