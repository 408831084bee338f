#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/InternetTime.h"
#include "platform/Preferences.h"

namespace cw {

// "2027-01-01T09:00:00.250Z": UTC with milliseconds, as the economy stores its times.
std::string FormatUtcMillis(InternetTime::TimePoint t);
// Reads that form, with or without the fraction; nothing when it is not one.
std::optional<InternetTime::TimePoint> ParseUtcTime(std::string_view text);

// The time the rewards follow (energy restores, notification times). The server's time when one
// has been read; without one, the device clock, but never ahead of the last time the rewards
// used (kept in the profile) plus what the monotonic clock has seen pass in this process: moving
// the device clock on, with or without closing the game, restores nothing until the server
// confirms it, and moving it back only stops the restore until the clock catches up.
class RewardClock {
 public:
  static constexpr const char* kMarkKey = "RewardTimeMark";

  struct Reading {
    InternetTime::TimePoint time;
    bool trusted = false;
  };
  Reading Now(const InternetTime& time, Preferences& prefs);

 private:
  using Base = std::pair<InternetTime::TimePoint, InternetTime::Monotonic>;
  std::optional<Base> base_;  // what the untrusted reading counts on from
  std::optional<InternetTime::TimePoint> mark_;
};

// A machine's own clocks with no server behind them: what the game has until the network
// time is plugged in.
class DeviceInternetTime final : public InternetTime {
 public:
  std::optional<TimePoint> TrustedNow() const override { return std::nullopt; }
  TimePoint DeviceNow() const override { return std::chrono::system_clock::now(); }
  Monotonic MonotonicNow() const override { return std::chrono::steady_clock::now().time_since_epoch(); }
};

}  // namespace cw
