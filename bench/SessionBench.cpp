#include <benchmark/benchmark.h>

#include <string>

#include "core/GameController.h"
#include "platform/Preferences.h"
#include "scenes/Scenes.h"
#include "sim/RunSession.h"
#include "sim/Simulator.h"

namespace cw {
namespace {

const GameConfig& Config() {
  static const GameConfig config = *LoadGameConfig(DefaultDataDir()).config;
  return config;
}

// A scene change as the player waits for it past the loader: the scene built and its first tick.
void BM_SceneChange(benchmark::State& state, const char* scene) {
  MemoryPreferences profile;
  for (const auto& [key, value] : FinishedTutorialKeys()) profile.SetString(key, std::get<std::string>(value));
  Engine engine;
  engine.SetPrefs(&profile);
  engine.isDrawn = false;
  engine.log.SetStderrLevel(LogLevel::Error);
  engine.log.SetCapture(false);
  RegisterScenes(engine, Config());
  engine.LoadSceneNow("Loader");
  engine.Tick();
  // The level: a Medium 8 x 8 card of the list.
  engine.GetInstance<GameController>()->SetGameLevel(Config().levels[24]);
  for (auto _ : state) {
    engine.LoadSceneNow(scene);
    engine.Tick();
  }
  state.counters["nodes"] = static_cast<double>(engine.LiveNodeCount());
}
BENCHMARK_CAPTURE(BM_SceneChange, menu, "MainMenu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneChange, level, "FirstScene")->Unit(benchmark::kMillisecond);

// Continuing a run after a kill: its journal played again without drawing, 2,000 ticks of a
// Medium 8 x 8 run the expert bot played.
void BM_FastForwardJournal(benchmark::State& state) {
  ReplayHeader header;
  header.seed = 5;
  header.level = Config().levels[24];
  header.hero = PlayerClass::Knight;
  header.keys = FinishedTutorialKeys();
  Replay journal;
  PlayWithBot(Config(), header, &journal, BotKind::Expert);
  std::erase_if(journal.inputs, [](const ScriptedInput& input) { return input.tick > 2000; });
  for (auto _ : state) {
    RunSession session(Config(), journal.header);
    session.GetEngine().isDrawn = false;
    for (const ScriptedInput& input : journal.inputs) session.Schedule(input);
    while (session.GetEngine().TickCount() < 2000 && !session.IsOver()) session.Tick();
    state.counters["ticks"] = static_cast<double>(session.GetEngine().TickCount());
  }
}
BENCHMARK(BM_FastForwardJournal)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cw
