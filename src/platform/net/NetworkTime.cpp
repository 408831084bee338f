/*
 * Keeps the server's time as an offset to a monotonic clock. Poll sends at most one request at a
 * time, and its callback hands the answer to Accept. An accepted reading replaces the offset
 * TrustedNow adds; a refused one leaves the earlier offset in use. Either outcome sets when Poll
 * may ask next.
 */
#include "platform/net/NetworkTime.h"

#include <nlohmann/json.hpp>

namespace cw {

namespace {
using std::chrono::duration_cast;
using std::chrono::milliseconds;

// A reading outside these years is not a clock (2001 to 2200, as Unix milliseconds).
constexpr long long kEarliestMs = 978307200000LL;
constexpr long long kLatestMs = 7258118400000LL;
// An answer that took longer than this says too little about when it was read.
constexpr std::chrono::seconds kLongestRoundTrip{10};
}  // namespace

NetworkTime::NetworkTime(HttpClient* http, Log& log) : http_(http), log_(log) {}

std::optional<InternetTime::TimePoint> NetworkTime::TrustedNow() const {
  if (!offset_) return std::nullopt;
  return TimePoint(duration_cast<TimePoint::duration>(MonotonicNow()) + *offset_);
}

void NetworkTime::Poll() {
  if (http_ == nullptr || pending_) return;
  const Monotonic now = MonotonicNow();
  if (now < nextAsk_) return;
  pending_ = true;
  HttpRequest request;
  request.path = "/v1/time";
  request.timeout = std::chrono::seconds(3);
  // The callback holds a bare `this`, so this object must still exist when the answer is
  // delivered.
  http_->Send(request, [this, sentAt = now](const HttpResponse& response) {
    pending_ = false;
    if (Accept(response, sentAt, MonotonicNow())) {
      retry_ = kFirstRetry;
      nextAsk_ = MonotonicNow() + kRefresh;
    } else {
      // Waits the present pause, then doubles it: 2, 4, 8 and so on to 256, then 300 seconds. A
      // success goes back to 2.
      nextAsk_ = MonotonicNow() + retry_;
      retry_ = std::min<Monotonic>(retry_ * 2, kLongestRetry);
    }
  });
}

bool NetworkTime::Accept(const HttpResponse& response, Monotonic sentAt, Monotonic answeredAt) {
  if (!response.Ok()) {
    log_.Info("InternetTime: no server time (" +
              (response.status == 0 ? response.error : "status " + std::to_string(response.status)) +
              "); the device clock stands in");
    return false;
  }
  // Parsing without exceptions: malformed text gives a value that is not an object and is refused
  // below.
  const auto body = nlohmann::json::parse(response.body, nullptr, false);
  const auto ms = body.is_object() ? body.find("utcMs") : body.end();
  if (ms == body.end() || !ms->is_number_integer() || ms->get<long long>() < kEarliestMs ||
      ms->get<long long>() > kLatestMs) {
    log_.Warning("InternetTime: the server's answer holds no time: " + response.body.substr(0, 80));
    return false;
  }
  if (answeredAt - sentAt > kLongestRoundTrip) {
    log_.Info("InternetTime: the time answer came too late to be exact; asking again");
    return false;
  }
  // Read halfway through the round trip.
  const Monotonic readAt = sentAt + (answeredAt - sentAt) / 2;
  const TimePoint server{duration_cast<TimePoint::duration>(milliseconds(ms->get<long long>()))};
  // Sent at 10.0 s and answered at 10.4 s, the reading counts for 10.2 s and is off by at most 0.2
  // s, half the round trip.
  offset_ = server.time_since_epoch() - duration_cast<TimePoint::duration>(readAt);
  return true;
}

}  // namespace cw
