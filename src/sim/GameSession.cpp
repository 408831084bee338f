#include "sim/GameSession.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

#include "board/CameraZoomAndScroll.h"
#include "core/GameController.h"
#include "online/ADsManager.h"
#include "online/LeaderboardLogin.h"
#include "online/ServerAnalytics.h"
#include "online/TAGsManager.h"
#include "platform/Ui.h"
#include "platform/UiQuery.h"
#include "scenes/KeyInput.h"
#include "scenes/Scenes.h"
#include "sim/RunJournal.h"
#include "sim/RunSession.h"
#include "sim/Simulator.h"
#include "turns/SceneController.h"

namespace cw {

namespace {

using Json = nlohmann::json;

// Sessions start on a fixed day unless a script sets the clock: the same script plays the same.
constexpr const char* kSessionEpoch = "2027-01-01T09:00:00Z";

std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31U);
}

// The online layer's own keys (the install's identity, the name, the tuning values, a video reward
// owed, the analytics queue) are no part of a run: a run continued after a kill leaves them as they
// are, and the journal beside the profile does not copy them.
bool OutsideRuns(std::string_view key) {
  return key == LeaderboardLogin::kInstallIdKey || key == LeaderboardLogin::kInstallSecretKey ||
         key == LeaderboardLogin::kNickNameKey || key == TAGsManager::kCacheKey || key == ADsManager::kGiveRewardKey ||
         key.starts_with(ServerAnalytics::kKeyPrefix);
}

// The dialog, or the topmost hint once its close button has unlocked: what a player reading along closes.
std::optional<InputEvent> Acknowledgement(const SceneController& scene) {
  if (auto ok = AcknowledgeDialog(scene)) return ok;
  return CloseTopHint(scene);
}

SessionLine LineFromJson(const Json& j) {
  if (!j.is_object()) throw std::runtime_error("not a JSON object");
  SessionLine line;
  const auto tick = j.find("tick");
  if (tick == j.end() || !tick->is_number_unsigned())
    throw std::runtime_error(R"("tick" must be a non-negative integer)");
  line.tick = tick->get<std::uint64_t>();
  if (line.tick > kMaxInputTick * 24) throw std::runtime_error("tick " + std::to_string(line.tick) + " is too far");
  int actions = 0;
  for (const auto& [key, value] : j.items()) {
    if (key == "tick") continue;
    ++actions;
    if (key == "press" || key == "button") {
      if (!value.is_string() || value.get<std::string>().empty())
        throw std::runtime_error(R"("press" must name a button)");
      line.input = PressButton{value.get<std::string>()};
    } else if (key == "tap") {
      if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() || !value[1].is_number_integer()) {
        throw std::runtime_error(R"("tap" must be [z, x] with two integers)");
      }
      line.input = TapCell{value[0].get<int>(), value[1].get<int>()};
    } else if (key == "key") {
      if (!value.is_string() || !IsKeyName(value.get<std::string>())) {
        throw std::runtime_error(
            R"("key" must be one of Escape, Back, Enter, Space, Tab, Up, Down, Left, Right, W, A, S, D, Plus, Minus)");
      }
      line.kind = SessionLine::Kind::Key;
      line.key = value.get<std::string>();
    } else if (key == "bot") {
      if (value != "play") throw std::runtime_error(R"("bot" takes "play")");
      line.kind = SessionLine::Kind::Bot;
    } else if (key == "clock") {
      const auto at = value.is_string() ? ParseUtc(value.get<std::string>()) : std::nullopt;
      if (!at) throw std::runtime_error(R"("clock" must be UTC time as "2027-01-02T09:00:00Z")");
      line.kind = SessionLine::Kind::Clock;
      line.clock = *at;
    } else {
      throw std::runtime_error("unknown key \"" + key + "\"");
    }
  }
  if (actions != 1) throw std::runtime_error(R"(needs exactly one of "press", "tap", "key", "bot", "clock")");
  return line;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> ParseUtc(std::string_view text) {
  std::tm tm{};
  std::istringstream in{std::string(text)};
  in >> std::get_time(&tm, "%Y-%m-%dT%H:%M:%S");
  if (in.fail() || in.get() != 'Z' || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
  const std::time_t t = timegm(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(t);
}

std::string FormatUtc(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  std::ostringstream out;
  out << std::put_time(&tm, "%Y-%m-%dT%H:%M:%SZ");
  return out.str();
}

Parsed<std::vector<SessionLine>> ParseSessionScript(std::string_view text) {
  Parsed<std::vector<SessionLine>> out;
  std::vector<SessionLine> lines;
  std::istringstream in{std::string(text)};
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    try {
      SessionLine parsed = LineFromJson(Json::parse(line));
      if (!lines.empty() && parsed.tick < lines.back().tick) {
        throw std::runtime_error("tick " + std::to_string(parsed.tick) + " comes before the previous tick " +
                                 std::to_string(lines.back().tick));
      }
      lines.push_back(std::move(parsed));
    } catch (const std::exception& error) {
      out.error = "line " + std::to_string(number) + ": " + error.what();
      return out;
    }
  }
  out.value = std::move(lines);
  return out;
}

// The journal's run as the menu offers it.
class GameSession::Interrupted final : public InterruptedRun {
 public:
  Interrupted(GameSession& session, Replay replay) : session_(session), replay_(std::move(replay)) {}
  bool Waiting() const override { return waiting_; }
  bool Playable() const override {
    return replay_.header.version == CW_VERSION && replay_.header.dataHash == session_.config_.runDataHash;
  }
  void Continue() override {
    if (!waiting_) return;
    waiting_ = false;
    session_.ContinueRun(replay_);
  }
  void Abandon(bool refund) override {
    if (!waiting_) return;
    waiting_ = false;
    Engine& e = *session_.engine_;
    PreferencesBatch batch(e.Prefs());
    if (refund) {
      if (GameController* game = e.GetInstance<GameController>()) game->EnergyCharge(replay_.header.level.energyCost);
    }
    session_.journal_->Discard();
  }

 private:
  GameSession& session_;
  Replay replay_;
  bool waiting_ = true;
};

GameSession::GameSession(const GameConfig& config, MapPreferences& profile, const Options& options)
    : engine_(std::make_unique<Engine>(options.seed)), profile_(profile), config_(config), options_(options) {
  Engine& e = *engine_;
  e.SetPrefs(&profile_);
  e.isDrawn = options.drawn;
  e.log.SetStderrLevel(LogLevel::Error);
  e.log.SetCapture(false);
  e.DefaultClock().Set(*ParseUtc(kSessionEpoch));
  if (options.clock != nullptr) e.SetClock(options.clock);
  SetSessionTime(*ParseUtc(kSessionEpoch));
  if (options.internetTime != nullptr) e.SetInternetTime(options.internetTime);
  if (options.notifications != nullptr) e.SetNotifications(options.notifications);
  e.runSeedSource = [this, state = options.seed]() mutable {
    if (resumeSeed_) return *std::exchange(resumeSeed_, std::nullopt);
    return SplitMix(state);
  };
  e.onRunStart = [this] {
    lastRun_ = HeaderOfRunStarting();
    if (journal_) journal_->Begin(lastRun_->header);
  };
  e.runReplay = [this]() -> std::string {
    if (!lastRun_ || runScene_ == nullptr) return {};
    Replay replay = *lastRun_;
    replay.inputs = runInputs_;  // up to this moment, the input of this very tick included
    return WriteReplay(replay);
  };
  e.onRunEnded = [this] {
    if (journal_) journal_->End();
  };
  e.SetInputObserver([this](std::uint64_t tick, const InputEvent& event) {
    if (runScene_ == nullptr) return;
    runInputs_.push_back({tick - runStartTick_, event});
    if (journal_) journal_->Append(runInputs_.back());
  });
  // A mark of a run only paid for is given back below, once the game state is there to do it.
  const bool onlyPaid = profile_.GetString(RunJournal::kKey).starts_with(keys::kRunPaidPrefix);
  if (!options.journalPath.empty()) {
    journal_ = std::make_unique<RunJournal>(options.journalPath, profile_, e.log);
    if (onlyPaid) {
      // nothing was journaled yet
    } else if (auto replay = journal_->Interrupted()) {
      interrupted_ = std::make_unique<Interrupted>(*this, std::move(*replay));
      e.interruptedRun = interrupted_.get();
    } else if (profile_.HasKey(RunJournal::kKey)) {
      journal_->Discard();  // marked, but nothing to play on
    }
  }
  RegisterScenes(e, config);
  e.LoadSceneNow(options.firstScene);
  GiveBackARunNeverStarted();
}

GameSession::~GameSession() = default;

// A run paid for whose level was never built (the game ended in the seconds between): what it cost
// comes back, so nothing is paid for a run not played.
void GameSession::GiveBackARunNeverStarted() {
  Engine& e = *engine_;
  const std::string paid = profile_.GetString(keys::kRunInProgress);
  if (!paid.starts_with(keys::kRunPaidPrefix)) return;
  GameController* game = e.GetInstance<GameController>();
  if (game == nullptr) return;
  const std::string rest = paid.substr(keys::kRunPaidPrefix.size());
  const std::size_t colon = rest.find(':');
  const int cost = std::clamp(std::atoi(rest.substr(0, colon).c_str()), 0, 1000000);
  const std::string items = colon == std::string::npos ? "" : rest.substr(colon + 1);
  PreferencesBatch batch(profile_);
  game->EnergyCharge(cost);
  const auto carried = [&](std::size_t i) { return i < items.size() && items[i] == '1' ? 1 : 0; };
  game->Bonus1Count(carried(0));
  game->Bonus2Count(carried(1));
  game->Bonus3Count(carried(2));
  game->Bonus4Count(carried(3));
  profile_.DeleteKey(keys::kRunInProgress);
  e.log.Warning("a run was paid for (" + std::to_string(cost) +
                " energy) but the game ended before it began: " + "its energy and items are given back");
}

// What the run about to start depends on: its seed, level, hero, items and the profile keys it reads.
Replay GameSession::HeaderOfRunStarting() const {
  Replay replay;
  ReplayHeader& h = replay.header;
  h.seed = engine_->lastRunSeed;
  h.version = CW_VERSION;
  h.dataHash = config_.runDataHash;
  if (const GameController* game = engine_->GetInstance<GameController>()) {
    h.hero = game->currentPlayerClass;
    h.level = game->CurrentLevelParameters();
    const std::pair<bool, const char*> items[] = {{game->startWithBonus1, "potion"},
                                                  {game->startWithBonus2, "antidote"},
                                                  {game->startWithBonus3, "scroll"},
                                                  {game->startWithBonus4, "torch"}};
    for (const auto& [carried, name] : items) {
      if (carried) h.items.emplace_back(name);
    }
  }
  // The whole profile as the run found it: a run continued after a kill starts again from it.
  for (const auto& [key, value] : profile_.Values()) {
    if (key != RunJournal::kKey && !OutsideRuns(key)) h.keys.emplace(key, value);
  }
  return replay;
}

void GameSession::ContinueRun(const Replay& replay) {
  Engine& e = *engine_;
  GameController* game = e.GetInstance<GameController>();
  if (game == nullptr) return;
  {
    // What the run had written (coins picked up, hints seen) goes back to how it found them: it is written again.
    PreferencesBatch batch(profile_);
    std::vector<std::string> stale;
    for (const auto& [key, value] : profile_.Values()) {
      if (key != RunJournal::kKey && !OutsideRuns(key) && !replay.header.keys.contains(key)) stale.push_back(key);
    }
    for (const std::string& key : stale) profile_.DeleteKey(key);
    for (const auto& [key, value] : replay.header.keys) {
      if (OutsideRuns(key)) continue;  // a journal written before they were kept apart
      if (const auto* text = std::get_if<std::string>(&value)) profile_.SetString(key, *text);
      if (const auto* number = std::get_if<int>(&value)) profile_.SetInt(key, *number);
      if (const auto* real = std::get_if<float>(&value)) profile_.SetFloat(key, *real);
    }
  }
  game->SetGameLevel(replay.header.level);
  game->currentPlayerClass = replay.header.hero;
  const auto carried = [&](const char* item) {
    return std::find(replay.header.items.begin(), replay.header.items.end(), item) != replay.header.items.end();
  };
  game->startWithBonus1 = carried("potion");
  game->startWithBonus2 = carried("antidote");
  game->startWithBonus3 = carried("scroll");
  game->startWithBonus4 = carried("torch");
  resumeSeed_ = replay.header.seed;
  resumeInputs_ = replay.inputs;
  resuming_ = true;
  game->OpenSelectedLevel(0.1, "FirstScene");
}

void GameSession::Schedule(SessionLine line) { lines_.push_back(std::move(line)); }

void GameSession::ApplyDue() {
  Engine& e = *engine_;
  const std::uint64_t coming = e.TickCount() + 1;
  while (next_ < lines_.size() && lines_[next_].tick <= coming) {
    const SessionLine& line = lines_[next_++];
    switch (line.kind) {
      case SessionLine::Kind::Input:
        e.QueueInput(line.input);
        break;
      case SessionLine::Kind::Key:
        if (auto input = ResolveKey(e, line.key)) {
          if (!std::holds_alternative<PointerWheel>(*input)) e.QueueInput(*input);  // zoom only changes the view
        }
        break;
      case SessionLine::Kind::Bot:
        botPlaying_ = true;
        break;
      case SessionLine::Kind::Clock:
        e.DefaultClock().Set(line.clock);
        SetSessionTime(line.clock);
        break;
    }
  }
}

// Follows the level scene: the recording of each run, and the bot's play of it.
void GameSession::FollowRun() {
  Engine& e = *engine_;
  const SceneController* scene = e.GetInstance<SceneController>();
  if (scene != runScene_) {
    runScene_ = scene;
    runInputs_.clear();
    runStartTick_ = e.TickCount();
    if (scene != nullptr) lastRunStartTick_ = runStartTick_;
    if (scene != nullptr) {
      bot_ = MakeBot(options_.bot, e.lastRunSeed);
      botOnRun_ = false;
      if (resuming_) {
        resuming_ = false;
        fastForward_.clear();
        for (const ScriptedInput& input : resumeInputs_)
          fastForward_.push_back({runStartTick_ + input.tick, input.event});
        fastForwardNext_ = 0;
      } else if (botPlaying_) {
        e.QueueInput(PressButton{"speedUp"});
      }
    }
  }
  if (scene != nullptr && journal_) {
    // A turn handed to the ghost is where the journal is made durable.
    if (lastState_ == GameState::PlayersTurn && scene->currentState != GameState::PlayersTurn) journal_->Sync();
    lastState_ = scene->currentState;
  }
  const bool replaying = fastForwardNext_ < fastForward_.size();
  if (scene != nullptr && lastRun_) lastRun_->inputs = runInputs_;
  if (!botPlaying_ || scene == nullptr) return;
  if (RunSession::IsOver(scene)) {
    // The run it played is over: what comes after is the player's. (An end screen still up
    // when the bot is asked in waits for the next run.)
    if (botOnRun_) botPlaying_ = botOnRun_ = false;
    return;
  }
  botOnRun_ = true;
  // While the journal plays the run again, the bot only watches, as it did then.
  if (auto ack = Acknowledgement(*scene)) {
    if (!replaying) e.QueueInput(*ack);
  } else if (auto input = bot_->Decide(*scene)) {
    if (!replaying) e.QueueInput(*input);
  }
}

// The script's clock is the device's and the server's alike: a session plays online.
void GameSession::SetSessionTime(std::chrono::system_clock::time_point t) {
  ManualInternetTime& time = engine_->DefaultInternetTime();
  time.SetDevice(t);
  time.ReadServer(t);
}

void GameSession::Tick() {
  ApplyDue();
  FollowRun();
  if (options_.killAtTick && engine_->TickCount() + 1 >= *options_.killAtTick) std::raise(SIGKILL);
  // A tick's real time passes on the session's own clocks (the countdown runs with it).
  engine_->DefaultInternetTime().Advance(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::duration<double>(Engine::kTickSeconds)));
  engine_->Tick();
  engine_->GetNotifications().Update(engine_->GetInternetTime().DeviceNow());
  if (fastForwardNext_ < fastForward_.size()) FastForward();
}

// Plays the journaled inputs as fast as the core runs, drawing nothing, up to where the run stopped.
void GameSession::FastForward() {
  Engine& e = *engine_;
  const bool drawn = e.isDrawn;
  e.isDrawn = false;
  while (fastForwardNext_ < fastForward_.size() && !e.QuitRequested()) {
    const std::uint64_t coming = e.TickCount() + 1;
    while (fastForwardNext_ < fastForward_.size() && fastForward_[fastForwardNext_].tick <= coming) {
      e.QueueInput(fastForward_[fastForwardNext_++].event);
    }
    FollowRun();
    e.Tick();
  }
  fastForward_.clear();
  fastForwardNext_ = 0;
  e.isDrawn = drawn;
  if (const SceneController* scene = e.GetInstance<SceneController>(); scene != nullptr && drawn) {
    RelightBoard(scene->tilesMatrix);
    // The camera did not follow the undrawn ticks: it comes to the subject of the turn now.
    if (CameraZoomAndScroll* camera = e.GetInstance<CameraZoomAndScroll>()) camera->CenterOnTarget(0.0, nullptr);
  }
}

void GameSession::Play(std::uint64_t after) {
  Engine& e = *engine_;
  const std::uint64_t last = lines_.empty() ? 0 : lines_.back().tick;
  std::uint64_t end = last + after;
  while (!e.QuitRequested() && (e.TickCount() < end || next_ < lines_.size())) {
    Tick();
    // A bot at play keeps the session going until its run has ended, within a run's bound.
    if (botPlaying_ && e.TickCount() >= end && e.TickCount() < last + kMaxRunTicks) end = e.TickCount() + 1;
  }
}

std::string GameSession::Report(bool listButtons) {
  Engine& e = *engine_;
  Json out;
  out["scene"] = e.ActiveSceneName();
  out["tick"] = e.TickCount();
  out["shownPanels"] = ShownPanelNames(e);
  if (listButtons) out["buttons"] = PressableNames(e);
  if (const Node* focused = e.focus.Get(); focused != nullptr && focused->ActiveInHierarchy())
    out["focus"] = focused->Name();
  Json profile = Json::object();
  std::vector<std::string> keys;
  for (const auto& [key, value] : profile_.Values()) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  for (const std::string& key : keys) {
    std::visit([&](const auto& v) { profile[key] = v; }, profile_.Values().find(key)->second);
  }
  out["profile"] = profile;
  if (GameController* game = e.GetInstance<GameController>()) {
    // The profile's counters as the game reads them (the stored form is encoded).
    out["counters"] = {{"coins", game->CoinsCount()},          {"energy", game->EnergyCharge()},
                       {"maxEnergy", game->MaxEnergyCharge()}, {"potions", game->Bonus1Count()},
                       {"antidotes", game->Bonus2Count()},     {"scrolls", game->Bonus3Count()},
                       {"torches", game->Bonus4Count()},       {"experience", game->ExperienceAmount()},
                       {"level", game->CurrentLevel()}};
  }
  if (lastRun_) {
    const SceneController* scene = e.GetInstance<SceneController>();
    out["lastRun"] = {{"startTick", lastRunStartTick_},
                      {"inputs", lastRun_->inputs.size()},
                      {"over", scene == nullptr || RunSession::IsOver(scene)}};
  }
  if (&e.GetNotifications() == &e.DefaultNotifications()) {
    // The local notifications still to come, by channel, and those that came while the session ran.
    Json scheduled = Json::array();
    for (const auto& [id, entry] : e.DefaultNotifications().scheduled) {
      scheduled.push_back({{"id", id},
                           {"channel", entry.channelId},
                           {"title", entry.notification.title},
                           {"fireTime", FormatUtc(entry.notification.fireTime)}});
    }
    Json shown = Json::array();
    for (const Notification& n : e.DefaultNotifications().shown) {
      shown.push_back({{"title", n.title}, {"fireTime", FormatUtc(n.fireTime)}});
    }
    out["notifications"] = {{"scheduled", scheduled}, {"shown", shown}};
  }
  if (e.QuitRequested()) out["quit"] = true;
  return out.dump();
}

}  // namespace cw
