#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/GameConfig.h"
#include "core/RunRecord.h"
#include "platform/Engine.h"

namespace cw {

class SceneController;

// How a headless run stands.
struct RunResult {
  std::string outcome;  // "win", "loss" or "running"
  int score = 0;
  int steps = 0;
  int deaths = 0;
  int ghostSteps = 0;
  int coinsFound = 0;
  std::uint64_t tick = 0;
  std::string state;
  std::string cause;  // of a loss: what felled the last hero ("caught", "caughtWithTreasure", "pikes", "poison")
};

// One expedition: its own engine and (unless given one) in-memory profile,
// the level scene loaded with the header's parameters, hero, items and keys.
// Inputs are queued for their ticks; Advance runs until the run ends.
class RunSession {
 public:
  // `profile` (kept by the caller) replaces the in-memory store: the window plays on the saved profile.
  RunSession(const GameConfig& config, const ReplayHeader& header, Preferences* profile = nullptr);
  ~RunSession();
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;

  Engine& GetEngine() { return *engine_; }
  SceneController* Scene() const;

  // Queues the input for its tick (a tick already past is applied at the next one).
  void Schedule(const ScriptedInput& input);
  void Tick();
  // Lets the coming ticks go by at once on which nothing would happen, or only routines act (see
  // Engine::PassQuietTicks), up to the next input scheduled and at most `most` of them; returns how many.
  std::uint64_t PassQuietTicks(std::uint64_t most);
  // Ticks until the run is over or `maxTicks` more have passed.
  void RunToEnd(std::uint64_t maxTicks);
  bool IsOver() const { return IsOver(Scene()); }
  // Whether a run whose level scene is `scene` (null: none) is over.
  static bool IsOver(const SceneController* scene);
  RunResult Result() const;
  // Every input as applied, with its tick: what a replay records.
  const std::vector<ScriptedInput>& Applied() const { return applied_; }

 private:
  void ApplyDue();
  // `most` cut to the ticks before the next input scheduled, which must run in full.
  std::uint64_t TicksBeforeInput(std::uint64_t most) const;
  std::unique_ptr<Engine> engine_;
  std::vector<ScriptedInput> pending_;  // in tick order
  std::size_t next_ = 0;
  std::vector<ScriptedInput> applied_;
};

// A whole scripted run: the header, its inputs, then ticks until the run is
// over (or `maxTicks`); nothing draws it.
// With `trace`, every rule event of the run is recorded there.
RunResult PlayScripted(const GameConfig& config, const Replay& replay, std::uint64_t maxTicks,
                       std::vector<ScriptedInput>* applied = nullptr, TraceSink* trace = nullptr);

}  // namespace cw
