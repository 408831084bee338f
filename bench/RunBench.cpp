#include <benchmark/benchmark.h>

#include <chrono>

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
  std::uint64_t seed = 1;
  for (auto _ : state) benchmark::DoNotOptimize(PlayWithBot(Config(), Level8(seed++)).tick);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimulateRun)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cw
