#pragma once

#include <functional>
#include <string>

#include "online/ServerCall.h"
#include "platform/Engine.h"

namespace cw {

// One rewarded video of the house provider (our own server hands out a clip and a single-use
// nonce; the client plays it), with the events an advertising SDK gives. The clip itself is drawn
// by whoever shows it; this counts it down in real time and claims the reward when it has played
// to its end. Every event comes on the main thread.
class HouseVideo {
 public:
  struct Handlers {
    std::function<void()> loaded;
    std::function<void(const std::string&)> failedToLoad;
    std::function<void()> opening;
    std::function<void(const std::string&)> failedToShow;
    std::function<void()> earned;
    std::function<void()> closed;
  };
  // A clip is taken for at most this long after it was handed out; the server's nonce expires.
  static constexpr double kFreshSeconds = 50.0 * 60.0;

  // `slot` names the server's slot ("coins", "resurrect", ...).
  HouseVideo(std::string slot, Handlers handlers) : slot_(std::move(slot)), handlers_(std::move(handlers)) {}

  void Load(Engine& engine, const std::string& authorization);
  bool IsLoaded(const Engine& engine) const;
  bool IsShowing() const { return showing_; }
  // Starts playing; false (and a failed-to-show event) when nothing is loaded.
  bool Show(Engine& engine, const std::string& authorization);
  // The player closed the clip (at its end or before).
  void Close(Engine& engine);
  // Once per tick while showing: counts down and claims the reward at the end.
  void Tick(Engine& engine);
  // Real seconds left of the clip while it plays; 0 at its end.
  double SecondsLeft(const Engine& engine) const;
  double Progress(const Engine& engine) const;
  // Played to its end and the server is still asked for the reward.
  bool AwaitingReward() const { return claim_.InFlight(); }

 private:
  enum class State { Empty, Loading, Loaded, Showing };
  std::string slot_;
  Handlers handlers_;
  State state_ = State::Empty;
  bool showing_ = false;
  std::string nonce_;
  std::string authorization_;
  double durationSeconds_ = 0.0;
  double loadedAt_ = 0.0;
  double shownAt_ = 0.0;
  bool claimed_ = false;
  ServerCall load_, claim_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cw
