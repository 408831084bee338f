/*
 * Keeps a first-in, first-out queue in the preferences, as numbered entries from a head index (the
 * oldest) up to a tail index (the next free slot). LogEvent appends at the tail, and Pump posts a
 * run of entries from the head. The head moves past that run only once the server has accepted or
 * refused it.
 */
#include "online/ServerAnalytics.h"

#include <nlohmann/json.hpp>

namespace cw {

namespace {
using nlohmann::json;
}  // namespace

void ServerAnalytics::LogEvent(std::string_view name, std::vector<AnalyticsParam> params) {
  json event{{"name", std::string(name).substr(0, kMaxText)}, {"params", json::object()}};
  for (const AnalyticsParam& p : params) {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::string>) {
            event["params"][p.name] = v.substr(0, kMaxText);
          } else {
            event["params"][p.name] = v;
          }
        },
        p.value);
  }
  // The cut to kMaxText counts bytes and can split a UTF-8 character; the replace handler
  // substitutes the broken bytes where the default one would throw.
  const std::string text = event.dump(-1, ' ', false, json::error_handler_t::replace);
  int head = prefs_.GetInt(kHeadKey, 0);
  const int tail = prefs_.GetInt(kTailKey, 0);
  PreferencesBatch batch(prefs_);
  // With head 0 and tail 500, event 0 is deleted, head becomes 1 and the new event takes slot 500,
  // so the count stays at 500.
  if (tail - head >= static_cast<int>(kMaxQueued)) {
    log_.Warning("Analytics: the queue is full; the oldest event is dropped");
    prefs_.DeleteKey(KeyOf(head));
    prefs_.SetInt(kHeadKey, ++head);
  }
  prefs_.SetString(KeyOf(tail), text);
  prefs_.SetInt(kTailKey, tail + 1);
}

std::size_t ServerAnalytics::QueuedCount() const {
  const int n = prefs_.GetInt(kTailKey, 0) - prefs_.GetInt(kHeadKey, 0);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::vector<std::string> ServerAnalytics::Queued() const {
  std::vector<std::string> out;
  const int tail = prefs_.GetInt(kTailKey, 0);
  for (int i = prefs_.GetInt(kHeadKey, 0); i < tail; ++i) {
    if (prefs_.HasKey(KeyOf(i))) out.push_back(prefs_.GetString(KeyOf(i)));
  }
  return out;
}

void ServerAnalytics::Pump(Engine& engine, const std::string& authorization) {
  if (authorization.empty() || QueuedCount() == 0 || !sendCall_.Ready(engine)) return;
  const int head = prefs_.GetInt(kHeadKey, 0);
  const int tail = prefs_.GetInt(kTailKey, 0);
  // With head 10 and tail 75 this gives 60: entries 10 to 59 go now, the rest later.
  const int end = std::min(tail, head + static_cast<int>(kBatch));
  json events = json::array();
  for (int i = head; i < end; ++i) {
    const json event = json::parse(prefs_.GetString(KeyOf(i)), nullptr, false);
    if (event.is_object()) events.push_back(event);  // an unreadable one is dropped with the batch
  }
  HttpRequest request;
  request.method = "POST";
  request.path = "/v1/analytics";
  request.body = json{{"events", events}}.dump();
  request.authorization = authorization;
  // The range is fixed at sending, so events logged meanwhile stay queued. If LogEvent moved the
  // head during the call, nothing is deleted here and the remaining entries are sent again.
  sendCall_.Send(engine, std::move(request), [this, head, end](const HttpResponse& r) {
    // A batch refused this way would be sent again unchanged and hold up the events behind it.
    const bool refused = r.status == 400 || r.status == 413;
    if (!r.Ok() && !refused) {
      // Kept for later: the server is away, busy, or does not take analytics yet.
      log_.Info("Analytics: " + std::to_string(QueuedCount()) + " events wait (" + ServerError(r) + ")");
      return;
    }
    if (refused) log_.Warning("Analytics: the server refused a batch (" + ServerError(r) + "); it is dropped");
    // Taken: the events leave the profile together, unless the queue moved on meanwhile.
    if (prefs_.GetInt(kHeadKey, 0) != head) return;
    PreferencesBatch batch(prefs_);
    for (int i = head; i < end; ++i) prefs_.DeleteKey(KeyOf(i));
    prefs_.SetInt(kHeadKey, end);
  });
}

}  // namespace cw
