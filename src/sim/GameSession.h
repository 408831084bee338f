#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GameConfig.h"
#include "core/RunRecord.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "sim/Bot.h"
#include "turns/GameState.h"

namespace cw {

class SceneController;

// One line of a session script. Every line has its tick and one action:
//   {"tick":N,"press":"NAME"}        a shown button by its element name ("button" works too)
//   {"tick":N,"tap":[z,x]}           a board cell
//   {"tick":N,"key":"Escape"}        a key (see ResolveKey)
//   {"tick":N,"bot":"play"}          the bot plays the current (or next) run to its end
//   {"tick":N,"clock":"2027-01-02T09:00:00Z"}   the wall clock the profile's rules read
struct SessionLine {
  enum class Kind { Input, Key, Bot, Clock };
  std::uint64_t tick = 0;
  Kind kind = Kind::Input;
  InputEvent input;
  std::string key;
  std::chrono::system_clock::time_point clock{};
};

Parsed<std::vector<SessionLine>> ParseSessionScript(std::string_view text);
// "2027-01-02T09:00:00Z" (UTC, seconds optional fraction-free); nothing when malformed.
std::optional<std::chrono::system_clock::time_point> ParseUtc(std::string_view text);
std::string FormatUtc(std::chrono::system_clock::time_point t);

// The whole game without a window, from the "Loader" scene on: menus, runs, the
// bot, a settable wall clock. A session with the same profile, seed and script
// always plays the same.
class GameSession {
 public:
  struct Options {
    std::uint64_t seed = 1;
    BotKind bot = BotKind::Expert;
    std::string firstScene = "Loader";
    // The window draws and reads the real clock; headless sessions skip the looks and start on a fixed day.
    bool drawn = false;
    const TimeSource* clock = nullptr;
    // The network time the rewards follow; null: one set by the script's clock lines and moved on
    // by each tick's real time, as if the server answered at once.
    InternetTime* internetTime = nullptr;
    // Where local notifications go; null: a recording the report lists.
    Notifications* notifications = nullptr;
    // Where the run in progress is journaled (beside the profile); empty: no journal.
    std::string journalPath;
    // A stand-in for the game being killed: the process ends at this tick, as by SIGKILL.
    std::optional<std::uint64_t> killAtTick;
  };
  GameSession(const GameConfig& config, MapPreferences& profile, const Options& options);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  Engine& GetEngine() { return *engine_; }
  void Schedule(SessionLine line);  // lines come in tick order
  void Tick();
  // Ticks until every line is applied and `after` more ticks have passed (or the game asked to quit).
  void Play(std::uint64_t after);
  bool BotPlaying() const { return botPlaying_; }

  // What the player sees and what the profile holds, as one JSON object.
  std::string Report(bool listButtons);
  // The inputs of the last run played in this session, as a replay.
  const std::optional<Replay>& LastRun() const { return lastRun_; }

 private:
  class Interrupted;
  friend class Interrupted;
  void ApplyDue();
  void SetSessionTime(std::chrono::system_clock::time_point t);
  void FollowRun();
  void FastForward();
  Replay HeaderOfRunStarting() const;
  void GiveBackARunNeverStarted();
  void ContinueRun(const Replay& replay);
  std::unique_ptr<Engine> engine_;
  MapPreferences& profile_;
  const GameConfig& config_;
  Options options_;
  std::vector<SessionLine> lines_;
  std::size_t next_ = 0;
  bool botPlaying_ = false;
  bool botOnRun_ = false;  // the bot has played the run on screen
  std::unique_ptr<Bot> bot_;
  const SceneController* runScene_ = nullptr;  // the level scene the bot and the recording follow
  std::optional<Replay> lastRun_;
  std::vector<ScriptedInput> runInputs_;
  std::uint64_t runStartTick_ = 0;
  std::uint64_t lastRunStartTick_ = 0;
  std::unique_ptr<class RunJournal> journal_;
  std::unique_ptr<Interrupted> interrupted_;
  std::optional<std::uint64_t> resumeSeed_;
  std::vector<ScriptedInput> resumeInputs_;  // the journal's, for the run being continued
  bool resuming_ = false;                    // the continued run's scene is on its way
  std::vector<ScriptedInput> fastForward_;   // at absolute ticks, applied as the run plays again
  std::size_t fastForwardNext_ = 0;
  GameState lastState_{};
};

}  // namespace cw
