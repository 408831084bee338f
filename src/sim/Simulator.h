#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/GameConfig.h"
#include "core/RunRecord.h"
#include "sim/Bot.h"
#include "sim/RunSession.h"

namespace cw {

// Game time a headless run may take before it counts as still running: an hour, as far as inputs may reach.
inline constexpr std::uint64_t kMaxRunTicks = kMaxInputTick;
// Hero steps after which the bot gives a run up (it counts as still running),
// and inputs of any kind (a skip is no step).
inline constexpr int kMaxBotSteps = 1500;
inline constexpr int kMaxBotInputs = 3 * kMaxBotSteps;

// One run played by the bot, drawn by nothing; `replay` (if given) receives what it did.
RunResult PlayWithBot(const GameConfig& config, const ReplayHeader& header, Replay* replay = nullptr,
                      BotKind bot = BotKind::Expert);
// The same with a bot of the caller's.
RunResult PlayWithBot(const GameConfig& config, const ReplayHeader& header, Bot& bot, Replay* replay = nullptr);

struct Quartiles {
  double q1 = 0.0;
  double median = 0.0;
  double q3 = 0.0;
};

struct SimulationStats {
  int runs = 0;
  int wins = 0;
  int stalled = 0;  // runs that reached the step or time cap without ending
  // Why the runs that were not won ended: "caught", "caughtWithTreasure", "pikes", "poison", "stalled", ...
  std::map<std::string, int> causes;
  Quartiles score;  // of the score shown at the end (never below 0)
  Quartiles steps;
  double winRate = 0.0;
  double medianScore = 0.0;
  int stars[3] = {0, 0, 0};  // wins earning 1, 2 and 3 stars
  double medianSteps = 0.0;
  double medianDeaths = 0.0;
  double runsPerSecond = 0.0;
  // Why a replay could not be recorded (the directory, a full disk); the runs stop there and
  // no half-written replay is left.
  std::string recordError;
};

struct SimulationOptions {
  // When set (made when missing), each run's replay is written there as run-<n>.jsonl.
  std::string recordDir;
  // Threads the runs are spread over; 0: one per core. Any count gives the same results.
  int jobs = 0;
  BotKind bot = BotKind::Expert;
};

// `runs` bot runs of the header's level, seeds header.seed, header.seed + 1, ...
SimulationStats Simulate(const GameConfig& config, const ReplayHeader& header, int runs,
                         const SimulationOptions& options = {});

// Asks the C library to keep the memory a finished run frees for the next one rather than hand it
// back to the system and fault it in again (each run builds and frees a whole scene). Process-wide:
// call it once, before any threads start.
void KeepFreedMemoryForReuse();

// The thread count `jobs` asks for: 0 is one per core; never more than there are runs, never fewer than one.
int SimulationThreads(int jobs, int runs);

}  // namespace cw
