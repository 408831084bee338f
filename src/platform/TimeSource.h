#pragma once

#include <chrono>

namespace cw {

// Wall-clock time for the rules that need it (energy restore, daily bonus, a
// run's start time). The core never reads a system clock itself.
class TimeSource {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  virtual ~TimeSource() = default;
  virtual TimePoint Now() const = 0;
};

class SystemTimeSource final : public TimeSource {
 public:
  TimePoint Now() const override { return std::chrono::system_clock::now(); }
};

// A clock that tests and replays set by hand.
class ManualTimeSource final : public TimeSource {
 public:
  TimePoint Now() const override { return now_; }
  void Set(TimePoint t) { now_ = t; }
  void Advance(std::chrono::system_clock::duration d) { now_ += d; }

 private:
  TimePoint now_{};
};

}  // namespace cw
