#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "online/ServerCall.h"
#include "platform/Analytics.h"
#include "platform/Preferences.h"

namespace cw {

// Analytics events kept in the profile until the game server has taken them (POST /v1/analytics,
// {"events":[{"name","params":{...}}...]}, in batches). Each event is written in its own commit
// the moment it is logged, and leaves the profile only in the commit that follows the server's
// acceptance: a kill at any moment loses no stored event (one may be sent twice at worst). The
// queue is bounded: past its size the oldest event goes, with a log line.
class ServerAnalytics final : public Analytics {
 public:
  static constexpr std::size_t kMaxQueued = 500;
  static constexpr std::size_t kBatch = 50;
  static constexpr std::size_t kMaxText = 200;  // parameter texts are cut to this many bytes
  // Every key of the queue starts so.
  static constexpr std::string_view kKeyPrefix = "analyticsQueue";
  static constexpr const char* kHeadKey = "analyticsQueueHead";
  static constexpr const char* kTailKey = "analyticsQueueTail";

  ServerAnalytics(Preferences& prefs, Log& log) : prefs_(prefs), log_(log) {}

  void LogEvent(std::string_view name, std::vector<AnalyticsParam> params = {}) override;
  // Sends the next batch when none is on its way; `authorization` empty: not yet (no session).
  void Pump(Engine& engine, const std::string& authorization);

  std::size_t QueuedCount() const;
  // The stored events, oldest first, as the JSON objects that are sent.
  std::vector<std::string> Queued() const;

 private:
  static std::string KeyOf(int index) { return "analyticsQueue." + std::to_string(index); }
  Preferences& prefs_;
  Log& log_;
  ServerCall sendCall_;
};

}  // namespace cw
