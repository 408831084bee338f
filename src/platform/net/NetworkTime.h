#pragma once

#include <chrono>
#include <optional>

#include "platform/Http.h"
#include "platform/InternetTime.h"
#include "platform/Log.h"

namespace cw {

// The game server's clock (GET /v1/time), kept as an offset to the steady clock: once one reading
// has arrived, "now" is known for the rest of the process whatever the device clock does. Asks
// again every hour to follow drift, and after a failure with a growing pause.
class NetworkTime final : public InternetTime {
 public:
  // `http` null: never trusted (an offline game).
  NetworkTime(HttpClient* http, Log& log);

  std::optional<TimePoint> TrustedNow() const override;
  TimePoint DeviceNow() const override { return std::chrono::system_clock::now(); }
  Monotonic MonotonicNow() const override { return std::chrono::steady_clock::now() - origin_; }
  void Poll() override;

  // Takes one answer of the server as read between `sentAt` and `answeredAt` (monotonic); false
  // when it is not a time (the reading stays as it was).
  bool Accept(const HttpResponse& response, Monotonic sentAt, Monotonic answeredAt);

  static constexpr std::chrono::seconds kRefresh{3600};
  static constexpr std::chrono::seconds kFirstRetry{2};
  static constexpr std::chrono::seconds kLongestRetry{300};

 private:
  HttpClient* http_;
  Log& log_;
  std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
  std::optional<TimePoint::duration> offset_;  // server time minus MonotonicNow
  bool pending_ = false;
  Monotonic nextAsk_{};
  Monotonic retry_ = kFirstRetry;
};

}  // namespace cw
