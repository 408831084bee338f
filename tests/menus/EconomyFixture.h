#pragma once

// The main menu as the layout builds it, on a hand-set network time, for the energy and the
// daily bonus.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GameConfig.h"
#include "core/GameController.h"
#include "menus/DailyBonusManager.h"
#include "menus/EnergyManager.h"
#include "menus/MenuManager.h"
#include "menus/StartGameManager.h"
#include "platform/Engine.h"
#include "platform/Ui.h"
#include "scenes/MenuLayout.h"

namespace cw {

using namespace std::chrono_literals;

// A store that keeps, after every write outside a batch and at the end of every batch, what a
// kill at that moment would leave on the disk.
class CommitLog final : public MapPreferences {
 public:
  void BeginBatch() override { ++depth_; }
  void EndBatch() override {
    if (--depth_ == 0) commits.push_back(Values());
  }
  std::vector<PreferenceMap> commits;

 protected:
  void Persist(std::string_view /*key*/, const PreferenceValue& /*value*/) override { Commit(); }
  void PersistDelete(std::string_view /*key*/) override { Commit(); }

 private:
  void Commit() {
    if (depth_ == 0) commits.push_back(Values());
  }
  int depth_ = 0;
};

class EconomyFixture : public ::testing::Test {
 protected:
  static constexpr auto kStart = std::chrono::sys_days(std::chrono::year(2027) / 1 / 10) + std::chrono::hours(12);

  void SetUp() override {
    auto loaded = LoadGameConfig(DefaultDataDir());
    ASSERT_TRUE(loaded.config) << loaded.error;
    config = *loaded.config;
    config.dataDir.clear();  // keys stand for their texts
    engine.reset();
    prefs.DeleteAll();
    clock = std::make_unique<ManualInternetTime>();
    // A player past every tutorial, so the menu runs its checks and nothing else pops up.
    for (const char* key : {"FirstTutorialComplete", "SecondTutorialComplete", "CompleteTutorial"})
      prefs.SetString(key, "true");
    prefs.SetInt("FirstTutorial", 1);
    prefs.SetInt("SecondTutorial", 3);
    prefs.SetInt("StartGameTutorial", 1);
    time().SetDevice(kStart);
    time().ReadServer(kStart);
  }

  // A fresh process: a new engine on the same profile.
  void Launch() {
    engine = std::make_unique<Engine>();
    engine->log.SetStderrLevel(LogLevel::Error);
    engine->SetPrefs(&prefs);
    engine->SetInternetTime(clock.get());
    engine->remoteTuning = [this](std::string_view key) -> std::optional<std::string> {
      const auto it = remote.find(std::string(key));
      return it != remote.end() ? std::optional<std::string>(it->second) : std::nullopt;
    };
  }

  // Builds the menu scene and runs its first tick (the menu's start and its due checks).
  void OpenMenu() {
    if (!engine) Launch();
    BuildMenuScene(*engine, config);
    engine->Tick();
    menu = MenuManager::Instance();
    energy = EnergyManager::Instance();
    daily = DailyBonusManager::Instance();
  }

  ManualInternetTime& time() { return *clock; }
  // The clocks of a process that has not read the server (yet); launch it after.
  void GoOffline() {
    auto fresh = std::make_unique<ManualInternetTime>();
    fresh->SetDevice(time().DeviceNow());
    clock = std::move(fresh);
  }
  // Real time passing while the menu is open.
  void Pass(std::chrono::system_clock::duration d, int ticks = 2) {
    time().Advance(d);
    engine->RunTicks(static_cast<std::uint64_t>(ticks));
  }

  GameController& Game() { return *GameController::Instance(); }
  // The set-up panel's start of a run costing `cost`.
  void StartRun(int cost) {
    menu->PlayButton();
    engine->Tick();
    Game().currentModeEnergyCost = cost;
    menu->startGamePanel->Get<StartGameManager>()->StartButton();
  }
  void SetCharge(int charge) { prefs.SetString("energyCharge", "0," + std::to_string(charge)); }
  void SetAnchorAgo(std::chrono::system_clock::duration ago) {
    prefs.SetString(EnergyManager::kAnchorKey, FormatUtcMillis(time().GetTime() - ago));
  }
  std::optional<WallTime> Anchor() { return ParseUtcTime(prefs.GetString(EnergyManager::kAnchorKey)); }
  RecordingNotifications& Notes() { return engine->DefaultNotifications(); }
  const RecordingNotifications::Scheduled* EnergyNote() { return Notes().On(EnergyManager::kEnergyChannel); }
  const RecordingNotifications::Scheduled* DailyNote() { return Notes().On(EnergyManager::kDailyChannel); }
  static std::string TextOf(const Ref<Node>& node) { return node ? node->GetUi()->text : std::string(); }

  GameConfig config;
  CommitLog prefs;
  std::map<std::string, std::string> remote;
  std::unique_ptr<Engine> engine;
  MenuManager* menu = nullptr;
  EnergyManager* energy = nullptr;
  DailyBonusManager* daily = nullptr;
  std::unique_ptr<ManualInternetTime> clock = std::make_unique<ManualInternetTime>();
};

}  // namespace cw
