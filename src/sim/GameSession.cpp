#include "sim/GameSession.h"

#include <ctime>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/GameController.h"
#include "platform/Ui.h"
#include "platform/UiQuery.h"
#include "scenes/KeyInput.h"
#include "scenes/Scenes.h"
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

// The topmost hint whose close button has unlocked, or the dialog: what a player reading along closes.
std::optional<InputEvent> Acknowledgement(const SceneController& scene) {
  if (IsShown(scene.dialogPanel)) return PressButton{"DialogButton"};
  for (auto it = scene.shownInfoPanels.rbegin(); it != scene.shownInfoPanels.rend(); ++it) {
    const Node* panel = it->Get();
    if (panel == nullptr || !panel->ActiveInHierarchy()) continue;
    const Node* close = panel->FindChild("Close");
    if (close != nullptr && close->GetUi() != nullptr && close->GetUi()->interactable) {
      return PressButton{"closeInfoPanel"};
    }
    return std::nullopt;  // it unlocks in a moment
  }
  return std::nullopt;
}

SessionLine LineFromJson(const Json& j) {
  if (!j.is_object()) throw std::runtime_error("not a JSON object");
  SessionLine line;
  const auto tick = j.find("tick");
  if (tick == j.end() || !tick->is_number_unsigned()) throw std::runtime_error(R"("tick" must be a non-negative integer)");
  line.tick = tick->get<std::uint64_t>();
  if (line.tick > kMaxInputTick * 24) throw std::runtime_error("tick " + std::to_string(line.tick) + " is too far");
  int actions = 0;
  for (const auto& [key, value] : j.items()) {
    if (key == "tick") continue;
    ++actions;
    if (key == "press" || key == "button") {
      if (!value.is_string() || value.get<std::string>().empty()) throw std::runtime_error(R"("press" must name a button)");
      line.input = PressButton{value.get<std::string>()};
    } else if (key == "tap") {
      if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() || !value[1].is_number_integer()) {
        throw std::runtime_error(R"("tap" must be [z, x] with two integers)");
      }
      line.input = TapCell{value[0].get<int>(), value[1].get<int>()};
    } else if (key == "key") {
      if (!value.is_string() || !IsKeyName(value.get<std::string>())) {
        throw std::runtime_error(R"("key" must be one of Escape, Back, Enter, Space, Tab, Up, Down, Left, Right, W, A, S, D, Plus, Minus)");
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

GameSession::GameSession(const GameConfig& config, MapPreferences& profile, const Options& options)
    : engine_(std::make_unique<Engine>(options.seed)), profile_(profile), config_(config), options_(options) {
  Engine& e = *engine_;
  e.SetPrefs(&profile_);
  e.isDrawn = false;
  e.log.SetStderrLevel(LogLevel::Error);
  e.log.SetCapture(false);
  e.DefaultClock().Set(*ParseUtc(kSessionEpoch));
  e.runSeedSource = [state = options.seed]() mutable { return SplitMix(state); };
  e.onRunStart = [this] { lastRun_ = HeaderOfRunStarting(); };
  e.SetInputObserver([this](std::uint64_t tick, const InputEvent& event) {
    if (runScene_ != nullptr) runInputs_.push_back({tick - runStartTick_, event});
  });
  RegisterScenes(e, config);
  e.LoadSceneNow(options.firstScene);
}

GameSession::~GameSession() = default;

// What the run about to start depends on: its seed, level, hero, items and the profile keys it reads.
Replay GameSession::HeaderOfRunStarting() const {
  Replay replay;
  ReplayHeader& h = replay.header;
  h.seed = engine_->lastRunSeed;
  h.version = CW_VERSION;
  h.dataHash = config_.runDataHash;
  if (const GameController* game = engine_->GetInstance<GameController>()) {
    h.hero = game->currentPlayerClass;
    LevelParameters& l = h.level;
    l.levelID = game->currentModeLevelID;
    l.gameMode = game->currentMode;
    l.removeWallsCount = game->currentModeRemoveWallsCount;
    l.tileCount = game->currentModeTileCount;
    l.trapsCount = game->currentModeTrapsCount;
    l.portalCount = game->currentModePortalCount;
    l.poisonCount = game->currentModePoisonCount;
    l.webCount = game->currentModeWebCount;
    l.pikeCount = game->currentModePikeCount;
    l.antidoteCount = game->currentModeAntidoteCount;
    l.potionCount = game->currentModePotionCount;
    l.torchCount = game->currentModeTorchCount;
    l.scrollCount = game->currentModeScrollCount;
    l.coinsCount = game->currentCoinsCount;
    l.bonusesCount = game->currentModeBonusesCount;
    l.ghostSpeed = game->currentModeGhostSpeed;
    l.ghostDamage = game->currentModeGhostDamage;
    l.coinsReward = game->currentModeCoinsReward;
    l.energyCost = game->currentModeEnergyCost;
    l.experienceOnLoss = game->currentModeExperienceOnLoss;
    l.experienceOnWin = game->currentModeExperienceOnWin;
    const std::pair<bool, const char*> items[] = {{game->startWithBonus1, "potion"},
                                                  {game->startWithBonus2, "antidote"},
                                                  {game->startWithBonus3, "scroll"},
                                                  {game->startWithBonus4, "torch"}};
    for (const auto& [carried, name] : items) {
      if (carried) h.items.emplace_back(name);
    }
  }
  for (const auto& [key, value] : profile_.Values()) {
    const bool tutorial = key == "FirstTutorialComplete" || key == "SecondTutorialComplete" ||
                          key == "CompleteTutorial" || key.ends_with("InfoPanelShown");
    if (tutorial) h.keys.emplace(key, value);
  }
  return replay;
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
    if (scene != nullptr) {
      bot_ = MakeBot(options_.bot, e.lastRunSeed);
      if (botPlaying_) e.QueueInput(PressButton{"speedUp"});
    }
  }
  if (scene != nullptr && lastRun_) lastRun_->inputs = runInputs_;
  if (!botPlaying_ || scene == nullptr) return;
  if (RunSession::IsOver(scene)) {
    botPlaying_ = false;  // the run is played out: what comes after is the player's
    return;
  }
  if (auto ack = Acknowledgement(*scene)) {
    e.QueueInput(*ack);
  } else if (auto input = bot_->Decide(*scene)) {
    e.QueueInput(*input);
  }
}

void GameSession::Tick() {
  ApplyDue();
  FollowRun();
  engine_->Tick();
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
  Json profile = Json::object();
  std::vector<std::string> keys;
  for (const auto& [key, value] : profile_.Values()) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  for (const std::string& key : keys) {
    std::visit([&](const auto& v) { profile[key] = v; }, profile_.Values().find(key)->second);
  }
  out["profile"] = profile;
  if (e.QuitRequested()) out["quit"] = true;
  return out.dump();
}

}  // namespace cw
