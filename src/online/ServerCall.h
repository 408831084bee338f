#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/Engine.h"
#include "platform/Http.h"

namespace cw {

// The calls of one purpose (a login, a leaderboard, the tuning values): at most one in flight, and
// after a failure of the server or the network a pause that doubles up to five minutes, so an
// offline game never sends a storm of retries.
class ServerCall {
 public:
  static constexpr double kFirstPause = 2.0;
  static constexpr double kLongestPause = 300.0;

  bool InFlight() const { return state_->inFlight; }
  // No call in flight and the pause after the last failure is over.
  bool Ready(const Engine& engine) const { return !state_->inFlight && engine.RealTime() >= state_->nextAt; }
  int Failures() const { return state_->failures; }

  // Sends when Ready (false otherwise, or when the game has no server). `done` runs on the main
  // thread; it must itself check that whoever asked is still there.
  bool Send(Engine& engine, HttpRequest request, std::function<void(const HttpResponse&)> done) {
    if (engine.http == nullptr || !Ready(engine)) return false;
    state_->inFlight = true;
    engine.http->Send(std::move(request), [state = state_, &engine, done = std::move(done)](const HttpResponse& r) {
      state->inFlight = false;
      // A server that did not answer, is overwhelmed or lacks the endpoint is given a pause; any
      // other refusal is an answer.
      const bool failed = r.status == 0 || r.status == 404 || r.status == 429 || r.status >= 500;
      if (failed) {
        const double pause =
            std::min(kLongestPause, kFirstPause * static_cast<double>(1 << std::min(state->failures, 8)));
        ++state->failures;
        state->nextAt = engine.RealTime() + pause;
      } else {
        state->failures = 0;
        state->nextAt = 0.0;
      }
      if (done) done(r);
    });
    return true;
  }

 private:
  struct State {
    bool inFlight = false;
    int failures = 0;
    double nextAt = 0.0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The server's refusal text ({"error":"..."}), or what went wrong on the way.
std::string ServerError(const HttpResponse& response);

}  // namespace cw
