#include <benchmark/benchmark.h>

#include <chrono>

#include "dungeon/SceneGenerationManager.h"
#include "platform/Engine.h"
#include "scenes/BoardLayout.h"
#include "scenes/Scenes.h"

namespace cw {
namespace {

const GameConfig& Config() {
  static const GameConfig config = *LoadGameConfig(DefaultDataDir()).config;
  return config;
}

// A level start on a fresh scene: tiles and walls created, carved, extra walls down.
void BM_CarveBoard(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Engine engine(7);
  engine.log.SetStderrLevel(LogLevel::Error);
  GameController& game = BuildGameState(engine, Config());
  // The same share of extra walls as the shipped Medium mode (8 on 8 x 8).
  const int remove = size * size / 8;
  game.SetGameLevel(1, GameMode::Medium, remove, size, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
  std::uint64_t seed = 1;
  for (auto _ : state) {
    engine.random.Seed(seed++);
    SceneGenerationManager& generator = BuildSceneGenerator(engine);
    // Timed by hand: pausing the benchmark's own clock costs more than a small board.
    const auto begin = std::chrono::steady_clock::now();
    generator.LevelStart();
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(generator.tilesMatrix.At(0, 0));
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    engine.Destroy(*generator.fog);
    engine.Destroy(generator.GetNode());
    engine.Tick();
  }
  state.SetLabel(std::to_string(size) + "x" + std::to_string(size));
}
BENCHMARK(BM_CarveBoard)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->UseManualTime()->Unit(benchmark::kMicrosecond);

Routine WaitForever(int* resumed) {
  while (true) {
    co_await NextFrame();
    ++*resumed;
  }
}

// One tick in which every one of 10,000 waiting routines resumes.
void BM_TickOf10000Routines(benchmark::State& state) {
  Engine engine;
  int resumed = 0;
  Node& owner = engine.CreateNode("owner");
  for (int i = 0; i < 10000; ++i) owner.StartRoutine(WaitForever(&resumed));
  for (auto _ : state) engine.Tick();
  state.SetItemsProcessed(resumed);
}
BENCHMARK(BM_TickOf10000Routines)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cw
