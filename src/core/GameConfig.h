#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "core/RunRecord.h"

namespace cw {

// Per-class figures of the roster.
struct HeroFigures {
  int movementRate = 0;
  int damageRatio = 0;
  int abilityCount = 0;  // Mage uses, Barbarian and Knight cooldowns; 0 for the others
  std::string specialDescription;
};

// Per-mode defaults of the difficulty toggles.
struct ModeDefaults {
  int removeWallsCount = 0;
  int tileCount = 0;
  int trapsCount = 0;
  int bonusesCount = 0;
  int coinsReward = 0;
  int energyCost = 0;
  int experienceOnWin = 0;
  int experienceOnLoss = 0;
};

struct EconomyConfig {
  std::vector<int> experienceAmountForLevelUp;
  std::vector<int> maxEnergyChargeForLevel;
  std::vector<std::string> bonusForDay;
  int energyForTimeMultiplier = 0;
  float energyForTimeFrequency = 0.0F;
  int coinsForRewardedVideo = 0;
  int bonusCoinsAfterWinForRewardedVideo = 0;
  int bonusCoinsAfterLoseForRewardedVideo = 0;
  int energyForRewardedVideo = 0;
};

// One item of the gold shop: what it costs and the feature list it grants.
struct ShopProduct {
  std::string productId;
  int priceInGold = 0;
  std::string features;
};

// Everything a designer tunes, read from the files in data/.
struct GameConfig {
  std::array<HeroFigures, kPlayerClassCount> heroes;  // by PlayerClass value
  std::array<ModeDefaults, 3> modes;                  // by GameMode value
  EconomyConfig economy;
  // The level cards of the set-up panel, levels 1, 2, 3, ... in order; the tutorial's
  // level 0 is not among them (its stages are TutorialLevel).
  std::vector<LevelParameters> levels;
  // The shop's catalogue in display order: the heroes, the energy packs, the four items.
  std::vector<ShopProduct> shop;
  // FNV-1a over the files the rules of a run depend on (replays compare it).
  std::uint64_t runDataHash = 0;
  std::string dataDir;  // where the files came from (the string table is read from there too)

  const HeroFigures& Hero(PlayerClass c) const { return heroes[static_cast<std::size_t>(c)]; }
  const ModeDefaults& Mode(GameMode m) const { return modes[static_cast<std::size_t>(m)]; }
};

struct GameConfigResult {
  std::optional<GameConfig> config;
  std::string error;  // names the file and what is wrong when config is empty
};

// Reads heroes.json, modes.json, economy.json, levels.json and shop.json from `dataDir` and
// checks every value; the game cannot run without them.
GameConfigResult LoadGameConfig(const std::string& dataDir);

// A level list in the form of levels.json, checked as the game checks it (balance sweeps
// a designer's draft this way). The error names the file, the card and the field.
Parsed<std::vector<LevelParameters>> LoadLevelList(const std::string& path);

// The data directory: --data, else $CRYPTWAKE_DATA, else the one built in.
std::string DefaultDataDir();

}  // namespace cw
