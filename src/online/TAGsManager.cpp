/*
 * Serves tuning values as texts by key, from three layers: the built-in figures, the values cached
 * in the preferences and those fetched from the server. Awake fills the first two, and Start
 * raises a fetch request that Update sends once the player is logged in. Activate swaps in a good
 * answer and stores it for the next launch. Reads go through getTAGsValue, which falls back to the
 * built-in figure, while the static Value and IntValue also work without a manager.
 */
#include "online/TAGsManager.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/GameController.h"
#include "online/LeaderboardLogin.h"

namespace cw {

namespace {
using nlohmann::json;
// Longest fetched value accepted, in bytes; a longer one is skipped like an unknown key, so its
// built-in figure stands.
constexpr std::size_t kMaxValue = 2000;

// A stream drops trailing zeros, so 0.5 becomes "0.5", where std::to_string would give "0.500000".
std::string FloatText(float value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// The built-in values: the game state's economy figures as they are now, and the switches.
std::map<std::string, std::string> DefaultsOf(const GameController* g) {
  // Without a game state each figure reads "0". The keys listed below also decide which fetched
  // and cached values are accepted, so a new tuning key has to be added here.
  const auto number = [&](int GameController::*field) { return std::to_string(g != nullptr ? g->*field : 0); };
  return {
      {TAGsManager::param_EnergyForTimeMultiplier, number(&GameController::energyForTimeMultiplier)},
      {TAGsManager::param_EnergyForTimeFrequency, FloatText(g != nullptr ? g->energyForTimeFrequency : 0.0F)},
      {TAGsManager::param_EnergyForRewardedVideo, number(&GameController::energyForRewardedVideo)},
      {TAGsManager::param_CoinsForRewardedVideo, number(&GameController::coinsForRewardedVideo)},
      {TAGsManager::param_BonusCoinsAfterWinForRewardedVideo,
       number(&GameController::bonusCoinsAfterWinForRewardedVideo)},
      {TAGsManager::param_BonusCoinsAfterLoseForRewardedVideo,
       number(&GameController::bonusCoinsAfterLoseForRewardedVideo)},
      {TAGsManager::feature_ScenesWithRateDialog, "6,20,30,40,50"},
      {TAGsManager::feature_ShouldShowRateButton, "1"},
      {TAGsManager::feature_ADsTestDeviceIDs, ""},
  };
}

long long MsOf(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}
}  // namespace

TAGsManager* TAGsManager::Instance() { return Engine::CurrentInstance<TAGsManager>(); }

// The defaults must be in place before LoadCache, which keeps only keys found among them. A second
// manager loads its values too but leaves the instance and the tuning hook with the first.
void TAGsManager::Awake() {
  if (Instance() == nullptr) {
    GetEngine().SetInstance(this);
    // The economy reads its tuning through the engine, without knowing where it comes from.
    GetEngine().remoteTuning = [this](std::string_view key) -> std::optional<std::string> {
      // The optional is always filled: a key that nobody knows arrives as an empty text, not as
      // nullopt.
      return getTAGsValue(std::string(key));
    };
    servesTuning_ = true;
  }
  WantUpdates();
  AddDefaultValues();
  LoadCache();
}

void TAGsManager::OnDestroy() {
  // The hook captures this manager, so it must not outlive it. Only the manager that installed it
  // clears it; otherwise the end of a second one would cut off the first.
  if (servesTuning_) GetEngine().remoteTuning = nullptr;
}

void TAGsManager::AddDefaultValues() { _defaultValues = DefaultsOf(GameController::Instance()); }

void TAGsManager::Start() {
  Engine& engine = GetEngine();
  // The dependency check of a hosted service: here, whether the game has a server at all.
  remoteConfigIsInitialized = engine.http != nullptr;
  if (!remoteConfigIsInitialized) {
    engine.log.Info("TAGsManager: no game server; tuning values are the built-in ones and the last fetched");
    return;
  }
  InitializeRemoteComponents();
}

// Only raises the request; Update sends it when the login and the pause of fetchCall_ allow.
void TAGsManager::InitializeRemoteComponents() { fetchWanted_ = true; }

void TAGsManager::Update() {
  Engine& engine = GetEngine();
  if (fetchWanted_ && fetchCall_.Ready(engine)) {
    const LeaderboardLogin* login = LeaderboardLogin::Instance();
    if (login != nullptr && login->isLoggedIn) {
      HttpRequest request;
      request.path = "/v1/config";
      request.authorization = login->Authorization();
      request.ifNoneMatch = etag_;
      // Lowered before sending, so that a retry requested by the callback is not overwritten.
      fetchWanted_ = false;
      // The manager may be gone when the answer comes, hence the Ref and the null check.
      fetchCall_.Send(engine, std::move(request), [self = Ref<TAGsManager>(*this)](const HttpResponse& r) {
        TAGsManager* me = self.Get();
        if (me == nullptr) return;
        Engine& e = me->GetEngine();
        const auto now = e.GetInternetTime().GetTime();
        // Not modified: the values and their etag stand, and only the time of the last fetch is
        // renewed.
        if (r.status == 304) {
          me->lastFetch_ = now;
          me->StoreCache();
        } else if (!me->Activate(r, now)) {
          e.log.Warning("TAGsManager: the fetch failed (" + ServerError(r) + "); the values in use stay");
          if (r.status == 401) {
            if (LeaderboardLogin* l = LeaderboardLogin::Instance()) l->SessionRefused();
          }
          // These failures may pass, so the fetch is requested again. Others, such as a 404 or an
          // unreadable body, wait for CheckNewTags.
          if (r.status == 0 || r.status == 401 || r.status == 429 || r.status >= 500) me->fetchWanted_ = true;
        }
        // The fetch has ended, whatever came of it: what there is is active.
        me->isConfigFetched = true;
      });
    } else if (login == nullptr || !login->LoginPending()) {
      // No login in this launch: the fetch ends with what there is.
      fetchWanted_ = false;
      isConfigFetched = true;
    }
  }
  if (remoteConfigIsInitialized && isConfigFetched && recheck) StartRoutine(CheckNewTags());
}

// Runs one check, then keeps recheck lowered for kRecheckSeconds so that Update does not start
// another meanwhile.
Routine TAGsManager::CheckNewTags() {
  Engine& engine = GetEngine();
  if (engine.internetReachable) {
    const auto now = engine.GetInternetTime().GetTime();
    // A refetch needs more than kStaleHours + 3 hours since the last one. Without any fetch so far
    // the age counts as kStaleHours + 4, which passes the test below.
    const double hours =
        lastFetch_ ? std::chrono::duration<double, std::ratio<3600>>(now - *lastFetch_).count() : kStaleHours + 4.0;
    // Refetched in the background: reads go on with the values in use until the new ones come.
    if (hours - 3.0 > kStaleHours && !fetchCall_.InFlight()) InitializeRemoteComponents();
  }
  recheck = false;
  co_await Wait(kRecheckSeconds);
  recheck = true;
}

// Returns false before changing anything when the answer is a failure or its body is not a JSON
// object.
bool TAGsManager::Activate(const HttpResponse& response, std::chrono::system_clock::time_point now) {
  if (!response.Ok()) return false;
  const json body = json::parse(response.body, nullptr, false);
  if (!body.is_object()) return false;
  std::map<std::string, std::string> taken;
  for (const auto& [key, value] : body.items()) {
    // Only the keys the game knows, as texts of a sane length.
    if (_defaultValues.contains(key) && value.is_string() && value.get<std::string>().size() <= kMaxValue) {
      taken[key] = value.get<std::string>();
    }
  }
  // The whole set is replaced, so a key the server no longer sends returns to its built-in figure.
  // The etag changes with it, because a later 304 vouches for exactly this set.
  values_ = std::move(taken);
  etag_ = response.etag;
  lastFetch_ = now;
  StoreCache();
  return true;
}

void TAGsManager::LoadCache() {
  Engine& engine = GetEngine();
  const std::string text = engine.Prefs().GetString(kCacheKey);
  if (text.empty()) return;
  const json cache = json::parse(text, nullptr, false);
  if (!cache.is_object() || !cache.contains("values") || !cache["values"].is_object()) {
    engine.log.Warning("TAGsManager: the kept tuning values cannot be read; the built-in ones stand");
    return;
  }
  for (const auto& [key, value] : cache["values"].items()) {
    if (_defaultValues.contains(key) && value.is_string()) values_[key] = value.get<std::string>();
  }
  // Sent with the first fetch of this launch, so an unchanged set can be answered with a 304.
  if (cache.contains("etag") && cache["etag"].is_string()) etag_ = cache["etag"].get<std::string>();
  if (cache.contains("fetchedMs") && cache["fetchedMs"].is_number_integer()) {
    lastFetch_ = std::chrono::system_clock::time_point(std::chrono::milliseconds(cache["fetchedMs"].get<long long>()));
  }
  // Values of an earlier launch are active at once.
  isConfigFetched = true;
}

void TAGsManager::StoreCache() {
  json cache{{"values", values_}, {"etag", etag_}};
  if (lastFetch_) cache["fetchedMs"] = MsOf(*lastFetch_);
  GetEngine().Prefs().SetString(kCacheKey, cache.dump());
}

// An empty fetched value counts as missing and gives the built-in figure; a key unknown there too
// gives an empty text.
std::string TAGsManager::getTAGsValue(const std::string& key) {
  Log& log = GetEngine().log;
  if (!isConfigFetched) return GetDefaultValue(key).value_or("");
  const auto it = values_.find(key);
  if (it == values_.end() || it->second.empty()) return GetDefaultValue(key).value_or("");
  log.Info("TIMETRAP TAGsManager : TAGs was loaded | currTAG:key = " + it->second + ":" + key);
  return it->second;
}

std::optional<std::string> TAGsManager::GetDefaultValue(const std::string& key) {
  Log& log = GetEngine().log;
  log.Info("TIMETRAP TAGsManager : TAGs not updated -> load default");
  const auto it = _defaultValues.find(key);
  if (it == _defaultValues.end()) {
    log.Error("ERROR : TIMETRAP TAGsManager : getTAGsValue - " + key + " - no such key in _defaultValues");
    return std::nullopt;
  }
  log.Info("TIMETRAP TAGsManager : _defaultValues | currTAG:key = " + it->second + ":" + key);
  return it->second;
}

std::string TAGsManager::Value(const std::string& key) {
  if (TAGsManager* tags = Instance()) return tags->getTAGsValue(key);
  // No manager in this world (a lone level, a tool): the game state's own figures.
  const auto defaults = DefaultsOf(GameController::Instance());
  const auto it = defaults.find(key);
  return it != defaults.end() ? it->second : std::string();
}

int TAGsManager::IntValue(const std::string& key, int fallback) {
  const std::string text = Value(key);
  char* end = nullptr;
  // strtol leaves end at the first character it cannot use: "12" gives 12, but "12.5" stops at the
  // point and gives the fallback. A number too large for long is clamped by strtol and then fails
  // the range check.
  const long v = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
  if (text.empty() || end == nullptr || *end != '\0' || v < -1000000 || v > 1000000) return fallback;
  return static_cast<int>(v);
}

}  // namespace cw
