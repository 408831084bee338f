/*
 * Takes one clip from Empty through Loading and Loaded to Showing and back to Empty. Load fetches
 * a nonce and a length, Show starts the clock, Tick claims the reward once the time is up, and
 * Close ends the showing. Results reach the owner through the handlers, some of them before the
 * called method returns.
 */
#include "online/HouseVideo.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace cw {

namespace {
using nlohmann::json;
}  // namespace

void HouseVideo::Load(Engine& engine, const std::string& authorization) {
  if (state_ == State::Loading || state_ == State::Showing) return;  // one load per slot at a time
  if (authorization.empty()) {
    if (handlers_.failedToLoad) handlers_.failedToLoad("not logged in to the game server");
    return;
  }
  state_ = State::Loading;
  HttpRequest request;
  request.path = "/v1/ads/rewarded?slot=" + slot_;
  request.authorization = authorization;
  const bool sent = load_.Send(
      engine, std::move(request), [this, alive = std::weak_ptr<bool>(alive_), &engine](const HttpResponse& r) {
        // The weak pointer expires with this object, so it must be tested before any member is
        // touched.
        if (alive.expired()) return;
        const json j = r.Ok() ? json::parse(r.body, nullptr, false) : json();
        // Parsing without exceptions yields a value that is no object for broken text, so it fails
        // here too. Lengths from 1 to 120000 ms pass.
        const bool good = j.is_object() && j.contains("nonce") && j["nonce"].is_string() && j.contains("durationMs") &&
                          j["durationMs"].is_number_integer() && j["durationMs"].get<long long>() > 0 &&
                          j["durationMs"].get<long long>() <= 120000;
        if (!good) {
          state_ = State::Empty;
          if (handlers_.failedToLoad) handlers_.failedToLoad(r.Ok() ? "the answer holds no video" : ServerError(r));
          return;
        }
        nonce_ = j["nonce"].get<std::string>();
        durationSeconds_ = static_cast<double>(j["durationMs"].get<long long>()) / 1000.0;
        loadedAt_ = engine.RealTime();
        state_ = State::Loaded;
        if (handlers_.loaded) handlers_.loaded();
      });
  if (!sent) {
    // Without this reset the state would stay Loading and block each later Load.
    state_ = State::Empty;
    if (handlers_.failedToLoad) handlers_.failedToLoad("the server rests after failing");
  }
}

bool HouseVideo::IsLoaded(const Engine& engine) const {
  return state_ == State::Loaded && engine.RealTime() - loadedAt_ < kFreshSeconds;
}

bool HouseVideo::Show(Engine& engine, const std::string& authorization) {
  if (!IsLoaded(engine)) {
    if (handlers_.failedToShow) handlers_.failedToShow("no video is loaded");
    return false;
  }
  state_ = State::Showing;
  showing_ = true;
  claimed_ = false;
  // Kept for the claim, which Tick sends when the clip ends.
  authorization_ = authorization;
  shownAt_ = engine.RealTime();
  if (handlers_.opening) handlers_.opening();
  return true;
}

double HouseVideo::SecondsLeft(const Engine& engine) const {
  if (!showing_) return 0.0;
  return std::max(0.0, durationSeconds_ - (engine.RealTime() - shownAt_));
}

double HouseVideo::Progress(const Engine& engine) const {
  if (!showing_ || durationSeconds_ <= 0.0) return 0.0;
  return std::clamp((engine.RealTime() - shownAt_) / durationSeconds_, 0.0, 1.0);
}

void HouseVideo::Tick(Engine& engine) {
  // claimed_ stays set after the first claim, so the ticks that follow while the clip remains open
  // send nothing more.
  if (!showing_ || claimed_ || SecondsLeft(engine) > 0.0) return;
  // Played to its end: the reward is the server's to confirm, once per nonce.
  claimed_ = true;
  HttpRequest request;
  request.method = "POST";
  request.path = "/v1/ads/" + nonce_ + "/complete";
  request.authorization = authorization_;
  claim_.Send(engine, std::move(request), [this, alive = std::weak_ptr<bool>(alive_)](const HttpResponse& r) {
    if (alive.expired()) return;
    const json j = r.Ok() ? json::parse(r.body, nullptr, false) : json();
    if (j.is_object() && j.value("earned", false)) {
      if (handlers_.earned) handlers_.earned();
    } else if (handlers_.failedToShow) {
      handlers_.failedToShow("the reward was not confirmed: " + ServerError(r));
    }
  });
}

void HouseVideo::Close(Engine& /*engine*/) {
  if (!showing_) return;
  // The state is reset before closed is called, because that handler may load the next clip at
  // once. A claim already sent is left running, and its answer can still report the reward.
  showing_ = false;
  state_ = State::Empty;  // a nonce serves one showing
  nonce_.clear();
  if (handlers_.closed) handlers_.closed();
}

}  // namespace cw
