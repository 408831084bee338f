#include <benchmark/benchmark.h>

#include "core/GameConfig.h"
#include "core/RunRecord.h"
#include "online/LeaderboardLogin.h"
#include "online/ServerAnalytics.h"
#include "platform/Http.h"
#include "scenes/Scenes.h"

namespace cw {
namespace {

const GameConfig& OnlineConfig() {
  static const GameConfig config = *LoadGameConfig(DefaultDataDir()).config;
  return config;
}

// One tick of the main menu, with the online services (logged in, tuning fetched, both video
// slots loaded, analytics queued in the profile) or with no server at all: what being online
// adds to every frame.
void BM_MenuTick(benchmark::State& state, bool online) {
  MemoryPreferences profile;
  for (const auto& [key, value] : FinishedTutorialKeys()) profile.SetString(key, std::get<std::string>(value));
  Engine engine;
  FakeHttpClient http;
  ServerAnalytics analytics(profile, engine.log);
  engine.SetPrefs(&profile);
  engine.isDrawn = false;
  engine.log.SetStderrLevel(LogLevel::Error);
  engine.log.SetCapture(false);
  if (online) {
    engine.http = &http;
    engine.SetAnalytics(&analytics);
  }
  RegisterScenes(engine, OnlineConfig());
  engine.LoadSceneNow("Loader");
  engine.Tick();
  http.Answer("/v1/auth/device", {200, R"({"playerId":"p","session":")" + std::string(64, 'a') + R"("})", "", ""});
  engine.LoadSceneNow("MainMenu");
  for (int i = 0; i < 180; ++i) {
    engine.Tick();
    http.Answer("/v1/config", {200, R"({"param_CoinsForRewardedVideo":"60"})", "\"v1\"", ""});
    http.Answer("/v1/ads/rewarded",
                {200, R"({"adId":"a","durationMs":30000,"nonce":")" + std::string(32, 'b') + R"("})", "", ""});
  }
  for (auto _ : state) engine.Tick();
  state.counters["pending"] = static_cast<double>(http.PendingCount());
}
BENCHMARK_CAPTURE(BM_MenuTick, offline, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuTick, online, true)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cw
