#include <gtest/gtest.h>

#include "online/LeaderboardLogin.h"
#include "online/TAGsManager.h"

namespace cw {
namespace {

using std::chrono::hours;

// A world with a logged-in player, the tuning values and a server answered by hand.
struct TuningWorld {
  explicit TuningWorld(bool online, const MemoryPreferences* profile = nullptr) {
    if (profile != nullptr) prefs = *profile;
    engine.http = online ? &http : nullptr;
    engine.SetPrefs(&prefs);
    engine.DefaultInternetTime().ReadServer(std::chrono::system_clock::time_point(hours(24 * 365 * 57)));
    LeaderboardLogin& login = engine.CreateNode("LeaderboardLogin").Add<LeaderboardLogin>();
    login.isLoggedIn = online;
    login.session = "s";
    tags = &engine.CreateNode("TAGsManager").Add<TAGsManager>();
  }
  std::string Value(const char* key) { return tags->getTAGsValue(key); }
  Engine engine;
  FakeHttpClient http;
  MemoryPreferences prefs;
  TAGsManager* tags = nullptr;
};

TEST(TAGsManagerTest, OfflineTheBuiltInValuesAnswer) {
  TuningWorld world(false);
  world.engine.RunTicks(10);
  EXPECT_EQ(world.Value(TAGsManager::feature_ScenesWithRateDialog), "6,20,30,40,50");
  EXPECT_EQ(world.Value(TAGsManager::feature_ShouldShowRateButton), "1");
  EXPECT_FALSE(world.tags->GetDefaultValue("noSuchKey").has_value());
}

// Fetched values replace the defaults (an empty one does not); they stay through a refetch, which
// comes once the fetch is old enough, and a later launch without the server starts from them.
TEST(TAGsManagerTest, FetchedValuesStayThroughARefetchByAgeAndOutliveTheLaunch) {
  TuningWorld world(true);
  world.engine.RunTicks(2);
  const HttpRequest* fetch = world.http.FindPending("/v1/config");
  ASSERT_NE(fetch, nullptr);
  EXPECT_EQ(fetch->authorization, "Bearer s");
  world.http.Answer(
      "/v1/config",
      {200, R"({"param_CoinsForRewardedVideo":"77","feature_ShouldShowRateButton":"","other":"x"})", "\"v3\"", ""});
  world.engine.RunTicks(2);
  ASSERT_TRUE(world.tags->isConfigFetched);
  EXPECT_EQ(world.Value(TAGsManager::param_CoinsForRewardedVideo), "77");
  EXPECT_EQ(world.Value(TAGsManager::feature_ShouldShowRateButton), "1") << "empty: the default";

  const struct {
    int hoursLater;
    bool refetch;
  } ages[] = {{14, false}, {16, true}};
  for (const auto& age : ages) {
    SCOPED_TRACE(age.hoursLater);
    world.engine.DefaultInternetTime().Advance(hours(age.hoursLater) - hours(age.hoursLater == 16 ? 14 : 0));
    world.engine.RunTicks(static_cast<std::uint64_t>(61 * 60));  // past the minute between age checks
    const HttpRequest* again = world.http.FindPending("/v1/config");
    ASSERT_EQ(again != nullptr, age.refetch);
    if (again != nullptr) {
      EXPECT_EQ(again->ifNoneMatch, "\"v3\"");
    }
    EXPECT_EQ(world.Value(TAGsManager::param_CoinsForRewardedVideo), "77") << "no drop to the defaults meanwhile";
  }
  world.http.FailAll();
  world.engine.RunTicks(2);
  EXPECT_EQ(world.Value(TAGsManager::param_CoinsForRewardedVideo), "77") << "a failed refetch keeps them too";

  TuningWorld later(false, &world.prefs);
  EXPECT_EQ(later.Value(TAGsManager::param_CoinsForRewardedVideo), "77");
}

}  // namespace
}  // namespace cw
