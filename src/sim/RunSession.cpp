/*
 * Runs one expedition on its own engine, from a replay header to a result. The constructor fills
 * the profile, builds the game state and loads the first scene; after that, scheduled inputs wait
 * in pending_ until Tick hands the due ones to the engine. next_ splits pending_ into inputs
 * already handed over and those still waiting, and the waiting part stays in tick order. What the
 * engine reports as applied is collected separately in applied_.
 */
#include "sim/RunSession.h"

#include <algorithm>

#include "board/PlayerManager.h"
#include "core/GameController.h"
#include "scenes/LevelLayout.h"
#include "scenes/Scenes.h"
#include "turns/GhostManager.h"
#include "turns/SceneController.h"

namespace cw {

RunSession::RunSession(const GameConfig& config, const ReplayHeader& header, Preferences* profile)
    : engine_(std::make_unique<Engine>(header.seed)) {
  Engine& e = *engine_;
  // The store is swapped before the header's keys are written, so that they land in the caller's
  // profile when one is given.
  if (profile != nullptr) e.SetPrefs(profile);
  e.log.SetStderrLevel(LogLevel::Error);
  e.log.SetCapture(false);
  for (const auto& [key, value] : header.keys) {
    if (const auto* s = std::get_if<std::string>(&value)) e.Prefs().SetString(key, *s);
    if (const auto* i = std::get_if<int>(&value)) e.Prefs().SetInt(key, *i);
    if (const auto* f = std::get_if<float>(&value)) e.Prefs().SetFloat(key, *f);
  }
  RegisterScenes(e, config);
  GameController& game = BuildGameState(e, config);
  game.SetGameLevel(header.level);
  game.currentPlayerClass = header.hero;
  for (const std::string& item : header.items) {
    if (item == "potion") game.startWithBonus1 = true;
    if (item == "antidote") game.startWithBonus2 = true;
    if (item == "scroll") game.startWithBonus3 = true;
    if (item == "torch") game.startWithBonus4 = true;
  }
  // The callback holds this session's address, so the session must stay where it was built.
  e.SetInputObserver([this](std::uint64_t tick, const InputEvent& event) { applied_.push_back({tick, event}); });
  e.LoadSceneNow("FirstScene");
}

RunSession::~RunSession() = default;

SceneController* RunSession::Scene() const { return engine_->GetInstance<SceneController>(); }

void RunSession::Schedule(const ScriptedInput& input) {
  // The search starts at next_, so a late input never lands among those already handed over.
  // upper_bound puts equal ticks in the order they were scheduled: a new 8 among 5, 8, 9 goes
  // after the old 8.
  auto at = std::upper_bound(pending_.begin() + static_cast<std::ptrdiff_t>(next_), pending_.end(), input.tick,
                             [](std::uint64_t t, const ScriptedInput& s) { return t < s.tick; });
  pending_.insert(at, input);
}

void RunSession::ApplyDue() {
  // Queued before tick N runs, an input is applied at its start: it belongs to tick N.
  const std::uint64_t coming = engine_->TickCount() + 1;
  while (next_ < pending_.size() && pending_[next_].tick <= coming) {
    engine_->QueueInput(pending_[next_].event);
    ++next_;
  }
}

void RunSession::Tick() {
  if (next_ < pending_.size()) ApplyDue();
  engine_->Tick();
}

std::uint64_t RunSession::TicksBeforeInput(std::uint64_t most) const {
  if (next_ < pending_.size()) {
    // An input is applied on its tick: the ticks before it are all that may go by.
    const std::uint64_t now = engine_->TickCount();
    // With 10 ticks done and the next input on 15, ticks 11 to 14 may pass, so at most 4. An input
    // due on 11 or earlier gives 0, and the comparison keeps the unsigned subtraction from
    // wrapping.
    most = std::min(most, pending_[next_].tick > now + 1 ? pending_[next_].tick - now - 1 : 0);
  }
  return most;
}

std::uint64_t RunSession::PassQuietTicks(std::uint64_t most) {
  most = TicksBeforeInput(most);
  return most == 0 ? 0 : engine_->PassQuietTicks(most);
}

bool RunSession::IsOver(const SceneController* scene) {
  // A missing scene counts as over, so loops that test this first may use the scene afterwards.
  return scene == nullptr || scene->showEndScreen || IsShown(scene->AnotherLifePanel);
}

void RunSession::RunToEnd(std::uint64_t maxTicks) {
  for (std::uint64_t i = 0; i < maxTicks && !IsOver(); ++i) Tick();
}

RunResult RunSession::Result() const {
  RunResult r;
  r.tick = engine_->TickCount();
  const SceneController* scene = Scene();
  if (scene == nullptr) {
    r.outcome = "running";
    r.state = "none";
    return r;
  }
  switch (scene->outcome) {
    case RunOutcome::Won:
      r.outcome = "win";
      break;
    case RunOutcome::Lost:
      r.outcome = "loss";
      r.cause = scene->lossCause;
      break;
    case RunOutcome::Running:
      r.outcome = "running";
      break;
  }
  r.score = scene->totalScore;
  r.steps = scene->StepCountForLeaderboard();
  r.deaths = scene->deathCounter;
  r.ghostSteps = scene->currentGhostStep;
  r.coinsFound = scene->foundCoinsCount;
  r.state = GameStateName(scene->currentState);
  return r;
}

RunResult PlayScripted(const GameConfig& config, const Replay& replay, std::uint64_t maxTicks,
                       std::vector<ScriptedInput>* applied, TraceSink* trace) {
  RunSession session(config, replay.header);
  session.GetEngine().isDrawn = false;
  session.GetEngine().traceSink = trace;
  for (const ScriptedInput& input : replay.inputs) session.Schedule(input);
  // Taking the last element relies on the replay listing its inputs in tick order.
  std::uint64_t lastInput = replay.inputs.empty() ? 0 : replay.inputs.back().tick;
  // Every input gets its tick, then the run goes on until it ends by itself; inputs after its end have nothing to do.
  while (!session.IsOver() && session.GetEngine().TickCount() < lastInput) session.Tick();
  // maxTicks is counted from here, on top of the ticks spent on the inputs.
  session.RunToEnd(maxTicks);
  if (applied != nullptr) *applied = session.Applied();
  return session.Result();
}

}  // namespace cw
