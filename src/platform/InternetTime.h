#pragma once

#include <chrono>
#include <optional>

namespace cw {

// Time the rewards can trust: the game server's reading, carried forward on a
// monotonic clock so that moving the device clock changes nothing. Reading it
// never blocks; the reading itself is fetched in the background by whoever
// implements it.
class InternetTime {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  using Monotonic = std::chrono::steady_clock::duration;

  virtual ~InternetTime() = default;

  // The server's time now, once a reading has arrived in this process; none before.
  virtual std::optional<TimePoint> TrustedNow() const = 0;
  // The device's clock, which the user may set anywhere.
  virtual TimePoint DeviceNow() const = 0;
  // Time on a clock that never goes back, from an arbitrary origin in this process.
  virtual Monotonic MonotonicNow() const = 0;

  // The current time: trusted when known, else the device clock.
  TimePoint GetTime() const {
    const auto trusted = TrustedNow();
    return trusted ? *trusted : DeviceNow();
  }
  bool IsTrusted() const { return TrustedNow().has_value(); }

  // Called once per tick on the main thread: a source read over the network asks for a new
  // reading here when it needs one. Never waits for the answer.
  virtual void Poll() {}
};

// Set by hand: tests and headless sessions play days in a second with it.
class ManualInternetTime final : public InternetTime {
 public:
  std::optional<TimePoint> TrustedNow() const override {
    if (!serverOffset_) return std::nullopt;
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(monotonic_)) + *serverOffset_;
  }
  TimePoint DeviceNow() const override { return device_; }
  Monotonic MonotonicNow() const override { return monotonic_; }

  // The server answered with `serverTime` at the current monotonic instant.
  void ReadServer(TimePoint serverTime) {
    serverOffset_ = serverTime - TimePoint(std::chrono::duration_cast<TimePoint::duration>(monotonic_));
  }
  void ForgetServer() { serverOffset_.reset(); }
  void SetDevice(TimePoint t) { device_ = t; }
  // Real time passing: both the device clock and the monotonic clock move on.
  void Advance(std::chrono::system_clock::duration d) {
    device_ += d;
    monotonic_ += std::chrono::duration_cast<Monotonic>(d);
  }

 private:
  TimePoint device_{};
  Monotonic monotonic_{};
  std::optional<TimePoint::duration> serverOffset_;
};

}  // namespace cw
