#pragma once

#include <gtest/gtest.h>

#include "core/GameConfig.h"
#include "core/GameController.h"
#include "platform/Engine.h"

namespace cw::test {

// A fresh engine with the game state built from the shipped data files.
class CoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = LoadGameConfig(DefaultDataDir());
    ASSERT_TRUE(loaded.config) << loaded.error;
    config = *loaded.config;
    game = &MakeGameController(engine, config);
  }

  static GameController& MakeGameController(Engine& e, const GameConfig& c) {
    Node& node = e.CreateNode("GameController");
    GameController& g = node.Add<GameController>();
    g.ApplyConfig(c);
    return g;
  }

  Engine engine;
  GameConfig config;
  GameController* game = nullptr;
};

}  // namespace cw::test
