#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "board/PlayerManager.h"
#include "sim/RunSession.h"
#include "turns/GhostManager.h"
#include "turns/SceneController.h"

namespace cw::test {

// A headless run on a small board that tests furnish by hand.
class RunFixture : public ::testing::Test {
 protected:
  // An open 4 x 4 room (every interior wall knocked down), nothing placed, a sleeping ghost.
  static LevelParameters OpenRoom() {
    LevelParameters l;
    l.levelID = 1;
    l.gameMode = GameMode::Easy;
    l.tileCount = 4;
    l.removeWallsCount = 9;
    l.ghostSpeed = 1;
    return l;
  }

  void Begin(const LevelParameters& level, PlayerClass hero, std::vector<std::string> items = {},
             PreferenceMap keys = FinishedTutorialKeys(), std::uint64_t seed = 1) {
    auto loaded = LoadGameConfig(DefaultDataDir());
    ASSERT_TRUE(loaded.config) << loaded.error;
    config = *loaded.config;
    ReplayHeader header;
    header.seed = seed;
    header.level = level;
    header.hero = hero;
    header.items = std::move(items);
    header.keys = std::move(keys);
    session = std::make_unique<RunSession>(config, header);
    session->Tick();  // the first frame: the board is built
  }

  void Input(InputEvent event) {
    session->Schedule({session->GetEngine().TickCount() + 1, std::move(event)});
    session->Tick();
  }
  void Tap(int z, int x) { Input(TapCell{z, x}); }
  void Press(const char* button) { Input(PressButton{button}); }

  bool RunUntil(const std::function<bool()>& done, std::uint64_t maxTicks = 60 * 60) {
    for (std::uint64_t i = 0; i < maxTicks; ++i) {
      if (done()) return true;
      session->Tick();
    }
    return done();
  }
  // Hints come one at a time: until `panel` is up, each other hint is read and closed as it unlocks.
  bool RunUntilHint(const Ref<Node>& panel, std::uint64_t maxTicks = 60 * 60) {
    return RunUntil(
        [&] {
          if (IsShown(panel)) return true;
          const auto& shown = Scene().shownInfoPanels;
          for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            const Node* top = it->Get();
            if (top == nullptr || !top->ActiveInHierarchy()) continue;
            const Node* close = top->FindChild("Close");
            if (close != nullptr && close->GetUi() != nullptr && close->GetUi()->interactable) Press("closeInfoPanel");
            break;
          }
          return IsShown(panel);
        },
        maxTicks);
  }
  // Until the hero may tap again (or the run is over).
  bool RunUntilHeroTurn() {
    return RunUntil(
        [&] { return session->IsOver() || (Scene().currentState == GameState::PlayersTurn && !Hero().isMoving); });
  }
  void RunSeconds(double seconds) { session->GetEngine().RunTicks(static_cast<std::uint64_t>(seconds * 60.0 + 0.5)); }

  SceneController& Scene() const { return *session->Scene(); }
  PlayerManager& Hero() const { return *Scene().playerManager[0]; }
  GhostManager& Ghost() const { return *Scene().ghostManager; }
  TileManager& Tile(int z, int x) const { return Scene().tilesMatrix(z, x); }
  Preferences& Prefs() const { return session->GetEngine().Prefs(); }

  GameConfig config;
  std::unique_ptr<RunSession> session;
};

}  // namespace cw::test
