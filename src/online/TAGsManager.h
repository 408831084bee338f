#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "online/ServerCall.h"
#include "platform/Engine.h"

namespace cw {

// The economy figures and switches tuned on the server (GET /v1/config, with its ETag), read by
// key as text with a built-in default. The last values taken stay in use through a refetch and
// are kept in the profile, so a launch without the server starts from them.
class TAGsManager final : public Behaviour {
 public:
  // NOLINTBEGIN(readability-identifier-naming): the fields are named after their keys
  static constexpr const char* param_EnergyForTimeMultiplier = "param_EnergyForTimeMultiplier";
  static constexpr const char* param_EnergyForTimeFrequency = "param_EnergyForTimeFrequency";
  static constexpr const char* param_EnergyForRewardedVideo = "param_EnergyForRewardedVideo";
  static constexpr const char* param_CoinsForRewardedVideo = "param_CoinsForRewardedVideo";
  static constexpr const char* param_BonusCoinsAfterWinForRewardedVideo = "param_BonusCoinsAfterWinForRewardedVideo";
  static constexpr const char* param_BonusCoinsAfterLoseForRewardedVideo = "param_BonusCoinsAfterLoseForRewardedVideo";
  static constexpr const char* feature_ScenesWithRateDialog = "feature_ScenesWithRateDialog";
  static constexpr const char* feature_ShouldShowRateButton = "feature_ShouldShowRateButton";
  static constexpr const char* feature_ADsTestDeviceIDs = "ADsTestDeviceIDs";
  // NOLINTEND(readability-identifier-naming)
  // The fetched values, their ETag and the UTC time of the fetch, as JSON.
  static constexpr const char* kCacheKey = "TAGsCache";
  // A fetch older than this many hours (past the first three) is renewed.
  static constexpr double kStaleHours = 12.0;
  static constexpr double kRecheckSeconds = 60.0;

  static TAGsManager* Instance();
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  std::string getTAGsValue(const std::string& key);  // NOLINT(readability-identifier-naming): its name
  std::optional<std::string> GetDefaultValue(const std::string& key);
  void AddDefaultValues();
  void InitializeRemoteComponents();
  Routine CheckNewTags();

  // The value through the Instance, or the built-in default of the game state when there is none.
  static std::string Value(const std::string& key);
  // The value as an integer; `fallback` when it does not read as one.
  static int IntValue(const std::string& key, int fallback);

  std::map<std::string, std::string> _defaultValues;  // NOLINT(readability-identifier-naming)
  bool remoteConfigIsInitialized = false;
  bool isConfigFetched = false;
  bool recheck = true;

  // Takes a fetch's answer (a JSON object of texts); false when it holds none. Public for tests.
  bool Activate(const HttpResponse& response, std::chrono::system_clock::time_point now);
  std::optional<std::chrono::system_clock::time_point> LastFetch() const { return lastFetch_; }

 private:
  void LoadCache();
  void StoreCache();
  std::map<std::string, std::string> values_;
  std::string etag_;
  std::optional<std::chrono::system_clock::time_point> lastFetch_;
  bool fetchWanted_ = false;
  bool servesTuning_ = false;  // the engine's tuning lookup points here
  ServerCall fetchCall_;
};

}  // namespace cw
