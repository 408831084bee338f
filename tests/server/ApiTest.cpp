#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "server/Api.h"
#include "server/Storage.h"

namespace cw::server {
namespace {

// The endpoints in process, on their own clock: what takes hours or many addresses to see.
class ApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    path_ = std::filesystem::temp_directory_path() / ("cw-api-" + std::to_string(getpid()) + ".db");
    std::filesystem::remove(path_);
    std::string error;
    storage_ = OpenStorage("sqlite:" + path_.string(), error);
    ASSERT_NE(storage_, nullptr) << error;
    auto loaded = LoadGameConfig(DefaultDataDir());
    ASSERT_TRUE(loaded.config) << loaded.error;
    game_ = *loaded.config;
    Api::Options options;
    options.nowMs = [this] { return now_; };
    api_ = std::make_unique<Api>(*storage_, game_, options);
  }
  void TearDown() override {
    api_.reset();
    storage_.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path_.string() + suffix);
  }
  Response Call(const std::string& method, const std::string& target, const std::string& body = "",
                const std::string& session = "", const std::string& peer = "10.0.0.1") {
    Request r;
    r.method = method;
    r.target = target;
    r.body = body;
    r.authorization = session.empty() ? "" : "Bearer " + session;
    r.peer = peer;
    return api_->Handle(r);
  }
  std::string Login(const std::string& installId) {
    const Response r = Call("POST", "/v1/auth/device",
                            nlohmann::json{{"installId", installId}, {"installSecret", std::string(64, 'a')}}.dump());
    return nlohmann::json::parse(r.body)["session"];
  }

  std::int64_t now_ = 1'800'000'000'000;
  std::filesystem::path path_;
  std::unique_ptr<Storage> storage_;
  GameConfig game_;
  std::unique_ptr<Api> api_;
};

TEST_F(ApiTest, ASessionExpiresAndAPlayerIsRateLimitedWhateverItsAddresses) {
  const std::string session = Login("install-0001");
  EXPECT_EQ(Call("GET", "/v1/config", "", session).status, 200);
  now_ += Api::Options{}.sessionMs - 1;
  EXPECT_EQ(Call("GET", "/v1/config", "", session).status, 200) << "still within its thirty days";
  now_ += 2;
  EXPECT_EQ(Call("GET", "/v1/config", "", session).status, 401) << "expired";

  const std::string fresh = Login("install-0002");
  int served = 0;
  int limited = 0;
  for (int i = 0; i < 60; ++i) {
    // A new address each time: only the player's own budget can stop it.
    const int status = Call("GET", "/v1/config", "", fresh, "10.1.0." + std::to_string(i)).status;
    served += status == 200 ? 1 : 0;
    limited += status == 429 ? 1 : 0;
  }
  EXPECT_EQ(served, 2 * Api::Options{}.playerRequestsPerSecond) << "the burst";
  EXPECT_EQ(limited, 60 - served);
  now_ += 1000;
  EXPECT_EQ(Call("GET", "/v1/config", "", fresh, "10.2.0.1").status, 200) << "a second later it may go on";
}

TEST_F(ApiTest, AHouseVideoPaysOncePlayedToItsEndAndOnlySoManyADay) {
  const std::string session = Login("install-0001");
  const std::string other = Login("install-0002");
  const auto offer = [&] { return Call("GET", "/v1/ads/rewarded?slot=energy", "", session); };
  EXPECT_EQ(Call("GET", "/v1/ads/rewarded?slot=gold", "", session).status, 400);
  const Response offered = offer();
  ASSERT_EQ(offered.status, 200) << offered.body;
  const std::string nonce = nlohmann::json::parse(offered.body)["nonce"];
  const std::string complete = "/v1/ads/" + nonce + "/complete";
  EXPECT_EQ(Call("POST", complete, "", other).status, 409) << "another player's video";
  now_ += Api::kVideoMs;
  EXPECT_EQ(Call("POST", complete, "", session).status, 200);
  EXPECT_EQ(Call("POST", complete, "", session).status, 409) << "a nonce pays once";

  const Response early = offer();
  const std::string earlyNonce = nlohmann::json::parse(early.body)["nonce"];
  now_ += Api::kVideoMs / 2;
  EXPECT_EQ(Call("POST", "/v1/ads/" + earlyNonce + "/complete", "", session).status, 409) << "closed before its end";

  int offers = 2;
  while (offer().status == 200) {
    ++offers;
    now_ += 1000;  // within the player's rate limit
  }
  EXPECT_EQ(offers, Api::kVideosPerDay);
  now_ += 24LL * 3600 * 1000;
  EXPECT_EQ(offer().status, 200) << "a day later the count starts again";
}

}  // namespace
}  // namespace cw::server
