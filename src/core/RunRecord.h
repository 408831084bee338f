#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/GameTypes.h"
#include "platform/Input.h"
#include "platform/Preferences.h"

namespace cw {

// The sides of a board a level may have.
inline constexpr int kMinTileCount = 2;
inline constexpr int kMaxTileCount = 64;
// The last tick an input may name: an hour of game time, as long as a headless run may take.
inline constexpr std::uint64_t kMaxInputTick = 60ULL * 60ULL * 60ULL;

// The 21 run parameters of SetGameLevel, in its argument order.
struct LevelParameters {
  int levelID = 1;
  GameMode gameMode = GameMode::Easy;
  int removeWallsCount = 0;
  int tileCount = 8;
  int trapsCount = 0;
  int portalCount = 0;
  int poisonCount = 0;
  int webCount = 0;
  int pikeCount = 0;
  int antidoteCount = 0;
  int potionCount = 0;
  int torchCount = 0;
  int scrollCount = 0;
  int coinsCount = 0;
  int bonusesCount = 0;
  int ghostSpeed = 1;
  int ghostDamage = 0;
  int coinsReward = 0;
  int energyCost = 0;
  int experienceOnLoss = 0;
  int experienceOnWin = 0;

  friend bool operator==(const LevelParameters&, const LevelParameters&) = default;
};

// One input of a run at the tick it is applied: a tap on a board cell or a
// press of a level-screen button ("skip", "speedUp" or "speedDown").
struct ScriptedInput {
  std::uint64_t tick = 0;
  InputEvent event;
};

// Everything a run depends on besides the input list.
struct ReplayHeader {
  std::uint64_t seed = 0;
  LevelParameters level;
  PlayerClass hero = PlayerClass::Warrior;
  std::vector<std::string> items;  // carried into the run: "potion", "antidote", "scroll", "torch"
  PreferenceMap keys;              // preference keys the run starts with
  std::string version;             // the game version that recorded it
  std::uint64_t dataHash = 0;      // of the data files the rules read
};

struct Replay {
  ReplayHeader header;
  std::vector<ScriptedInput> inputs;
};

template <class T>
struct Parsed {
  std::optional<T> value;
  std::string error;  // names the line (1-based) and what is wrong when value is empty
};

// A level file: one JSON object whose keys are the 21 argument names
// ("levelID", "gameMode" as "Hard"/"Medium"/"Easy", "removeWallsCount", ...),
// each in the range a playable board allows (README.md lists them).
Parsed<LevelParameters> ParseLevel(std::string_view text);
std::string WriteLevel(const LevelParameters& level);

// JSON lines: {"tick":120,"tap":[z,x]} or {"tick":300,"button":"skip"}.
// Ticks must not go down nor pass kMaxInputTick; taps must lie on a board of side `tileCount`.
// `firstLine` is the line number of the first line of `text` in its file.
Parsed<std::vector<ScriptedInput>> ParseInputs(std::string_view text, int tileCount, int firstLine = 1);
std::string WriteInput(const ScriptedInput& input);

// A header line ({"seed":..,"level":{..},"hero":"Knight","items":[..],"keys":{..},
// "version":"..","dataHash":"<16 hex digits>"}) followed by input lines.
// Without "keys", those of a player who has finished the tutorial.
Parsed<Replay> ParseReplay(std::string_view text);
// A data hash as replays and the server write it: 16 lowercase hex digits.
std::string DataHashText(std::uint64_t hash);
std::string WriteReplay(const Replay& replay);

// The keys of a player who has finished the tutorial.
PreferenceMap FinishedTutorialKeys();

// Item names as the CLI and replays spell them.
bool IsItemName(std::string_view name);

}  // namespace cw

namespace cw {

// A JSON object of preference keys a run starts with, as a replay's "keys".
Parsed<PreferenceMap> ParseKeys(std::string_view text);

// The progress keys of a player in tutorial stage 1, 2 or 3.
PreferenceMap TutorialStageKeys(int stage);
// The run the tutorial plays in stage 1, 2 or 3.
LevelParameters TutorialLevel(int stage);

}  // namespace cw
