#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "sim/Bot.h"
#include "sim/Simulator.h"
#include "turns/SceneController.h"

namespace cw {
namespace {

const GameConfig& Config() {
  static const GameConfig config = *LoadGameConfig(DefaultDataDir()).config;
  return config;
}

// An 8 x 8 Medium level with every kind of trap and pickup.
ReplayHeader Level8(std::uint64_t seed) {
  ReplayHeader h;
  h.seed = seed;
  h.level.levelID = 3;
  h.level.gameMode = GameMode::Medium;
  h.level.tileCount = 8;
  h.level.removeWallsCount = 8;
  h.level.trapsCount = 6;
  h.level.portalCount = h.level.poisonCount = h.level.webCount = h.level.pikeCount = 1;
  h.level.antidoteCount = h.level.potionCount = h.level.torchCount = h.level.scrollCount = 1;
  h.level.coinsCount = 2;
  h.level.bonusesCount = 2;
  h.level.ghostDamage = 1;
  h.hero = PlayerClass::Knight;
  h.keys = FinishedTutorialKeys();
  return h;
}

// The core's cost of one tick while the bot plays: the bot's own thinking is not timed.
void BM_PlayTick(benchmark::State& state) {
  std::uint64_t seed = 1;
  auto session = std::make_unique<RunSession>(Config(), Level8(seed));
  auto bot = MakeBot(BotKind::Expert, seed);
  for (auto _ : state) {
    if (session->IsOver() || session->GetEngine().TickCount() > kMaxRunTicks) {
      ++seed;
      session = std::make_unique<RunSession>(Config(), Level8(seed));
      bot = MakeBot(BotKind::Expert, seed);
    }
    if (const SceneController* scene = session->Scene(); scene != nullptr && session->GetEngine().TickCount() > 0) {
      if (auto input = bot->Decide(*scene)) session->Schedule({session->GetEngine().TickCount() + 1, *input});
    }
    const auto begin = std::chrono::steady_clock::now();
    session->Tick();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
  }
}
BENCHMARK(BM_PlayTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Complete bot runs of the 8 x 8 level: board, play and end.
void BM_SimulateRun(benchmark::State& state) {
  KeepFreedMemoryForReuse();  // as simulate does
  std::uint64_t seed = 1;
  for (auto _ : state) benchmark::DoNotOptimize(PlayWithBot(Config(), Level8(seed++)).tick);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimulateRun)->Unit(benchmark::kMillisecond);

// The simulator over a fixed batch of 8 x 8 runs on one thread and on up to eight: runs/s, and
// runs/s/core to compare with one thread (the machine's other work shows in the wall time).
void BM_Simulate(benchmark::State& state) {
  KeepFreedMemoryForReuse();
  constexpr int kRuns = 960;
  SimulationOptions options;
  options.jobs = SimulationThreads(static_cast<int>(state.range(0)), kRuns);
  std::uint64_t seed = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Simulate(Config(), Level8(seed), kRuns, options).wins);
    seed += kRuns;
  }
  const double runs = static_cast<double>(state.iterations()) * kRuns;
  state.counters["runs/s"] = benchmark::Counter(runs, benchmark::Counter::kIsRate);
  state.counters["runs/s/core"] = benchmark::Counter(runs / options.jobs, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Simulate)
    ->Arg(1)
    ->Arg(static_cast<int>(std::min(8U, std::max(1U, std::thread::hardware_concurrency()))))
    ->ArgName("jobs")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cw
