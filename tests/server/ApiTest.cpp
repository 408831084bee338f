/*
 * Drives the server's Api through direct Handle calls, with no network between, on a real store of
 * each backend. SetUp makes a fresh store, loads the game's config and hands the Api a clock that
 * reads now_, so a test moves time by adding to that member. Login trades an install id for a
 * session token, and Call sends such a token as a bearer header. Several tests also go to the
 * Storage directly, to see what the endpoints kept or to plant rows for them to read.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "server/Api.h"
#include "server/Storage.h"
#include "server/TestStore.h"

namespace cw::server {
namespace {

// The endpoints in process, on their own clock: what takes hours or many addresses to see.
class ApiTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // sodium_init returns 1 when the library is already set up, as it is for later tests in one
    // process, so only a negative result is a failure.
    ASSERT_GE(sodium_init(), 0);
    // The process id keeps test programs running side by side apart. Tests within one process
    // share the path, so it is emptied before each.
    dir_ = std::filesystem::temp_directory_path() / ("cw-api-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    store_ = std::make_unique<TestStore>(GetParam(), dir_);
    // Skipping leaves storage_ and api_ null. TearDown still runs after a skip, and resetting a
    // null pointer does nothing.
    if (store_->Url().empty()) GTEST_SKIP() << TestStore::kMissing;
    std::string error;
    storage_ = OpenStorage(store_->Url(), error);
    ASSERT_NE(storage_, nullptr) << error;
    auto loaded = LoadGameConfig(DefaultDataDir());
    ASSERT_TRUE(loaded.config) << loaded.error;
    game_ = *loaded.config;
    Api::Options options;
    // The lambda reads the member on each call, so a change to now_ holds from the next request
    // on.
    options.nowMs = [this] { return now_; };
    api_ = std::make_unique<Api>(*storage_, game_, options);
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the Api was built on the storage, the storage was
    // opened on the store, and the store was given the directory.
    api_.reset();
    storage_.reset();
    store_.reset();
    std::filesystem::remove_all(dir_);
  }
  Response Call(const std::string& method, const std::string& target, const std::string& body = "",
                const std::string& session = "", const std::string& peer = "10.0.0.1") {
    Request r;
    r.method = method;
    r.target = target;
    r.body = body;
    // With an empty session the authorization stays empty too, which is how the tests make a
    // request without a login.
    r.authorization = session.empty() ? "" : "Bearer " + session;
    r.peer = peer;
    return api_->Handle(r);
  }
  std::string Login(const std::string& installId) {
    // The secret is the same on each call, so logging in again with the same id reaches the same
    // player.
    const Response r = Call("POST", "/v1/auth/device",
                            nlohmann::json{{"installId", installId}, {"installSecret", std::string(64, 'a')}}.dump());
    // A reply without a session makes this conversion throw, which fails the test.
    return nlohmann::json::parse(r.body)["session"];
  }

  std::int64_t now_ = 1'800'000'000'000;
  std::filesystem::path dir_;
  std::unique_ptr<TestStore> store_;
  std::unique_ptr<Storage> storage_;
  GameConfig game_;
  std::unique_ptr<Api> api_;
};

// Runs each TEST_P below once per backend, so both have to give the same answers.
INSTANTIATE_TEST_SUITE_P(Stores, ApiTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

TEST_P(ApiTest, ASessionExpiresAndAPlayerIsRateLimitedWhateverItsAddresses) {
  const std::string session = Login("install-0001");
  EXPECT_EQ(Call("GET", "/v1/config", "", session).status, 200);
  // The clock stops one millisecond short of the session's length, then moves to one past it. The
  // call in between also shows that using a session does not prolong it.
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
  // The clock stands still during the loop, so nothing is refilled and exactly two seconds' worth
  // of requests gets through. The 60 calls must outnumber that burst: a limit of 30 a second or
  // more needs a longer loop.
  EXPECT_EQ(served, 2 * Api::Options{}.playerRequestsPerSecond) << "the burst";
  EXPECT_EQ(limited, 60 - served);
  now_ += 1000;
  EXPECT_EQ(Call("GET", "/v1/config", "", fresh, "10.2.0.1").status, 200) << "a second later it may go on";
}

TEST_P(ApiTest, AHouseVideoPaysOncePlayedToItsEndAndOnlySoManyADay) {
  const std::string session = Login("install-0001");
  const std::string other = Login("install-0002");
  const auto offer = [&] { return Call("GET", "/v1/ads/rewarded?slot=energy", "", session); };
  EXPECT_EQ(Call("GET", "/v1/ads/rewarded?slot=gold", "", session).status, 400);
  const Response offered = offer();
  ASSERT_EQ(offered.status, 200) << offered.body;
  const std::string nonce = nlohmann::json::parse(offered.body)["nonce"];
  const std::string complete = "/v1/ads/" + nonce + "/complete";
  EXPECT_EQ(Call("POST", complete, "", other).status, 409) << "another player's video";
  // Exactly the length of the video is enough; the player need not wait any longer.
  now_ += Api::kVideoMs;
  EXPECT_EQ(Call("POST", complete, "", session).status, 200);
  EXPECT_EQ(Call("POST", complete, "", session).status, 409) << "a nonce pays once";

  const Response early = offer();
  const std::string earlyNonce = nlohmann::json::parse(early.body)["nonce"];
  now_ += Api::kVideoMs / 2;
  EXPECT_EQ(Call("POST", "/v1/ads/" + earlyNonce + "/complete", "", session).status, 409) << "closed before its end";

  // The two offers above count towards the day although the second never paid, since the limit is
  // on offers and not on payments.
  int offers = 2;
  while (offer().status == 200) {
    ++offers;
    // A rate-limited reply would end the loop as well and leave the count too low, so each offer
    // gets a second of its own.
    now_ += 1000;  // within the player's rate limit
  }
  EXPECT_EQ(offers, Api::kVideosPerDay);
  now_ += 24LL * 3600 * 1000;
  EXPECT_EQ(offer().status, 200) << "a day later the count starts again";
}

TEST_P(ApiTest, APasswordLoginOpensItsPlayerAndLocksAfterFiveWrongPasswords) {
  // Wraps the password endpoint: "create" asks for a new account, and a session, where given, says
  // which player it is to open.
  const auto password = [&](const nlohmann::json& body, const std::string& session = "") {
    return Call("POST", "/v1/auth/password", body.dump(), session);
  };
  const std::string device = Login("install-0001");
  const Response made = password({{"user", "Alice.W"}, {"password", "correct horse"}, {"create", true}}, device);
  ASSERT_EQ(made.status, 200) << made.body;
  const std::string player = nlohmann::json::parse(made.body)["playerId"];
  EXPECT_EQ(player,
            nlohmann::json::parse(
                Call("POST", "/v1/auth/device",
                     nlohmann::json{{"installId", "install-0001"}, {"installSecret", std::string(64, 'a')}}.dump())
                    .body)["playerId"])
      << "made with a session, the account opens that device's player";
  EXPECT_EQ(password({{"user", "alice.w"}, {"password", "another one"}, {"create", true}}).status, 409)
      << "user names are one whatever their case";
  EXPECT_EQ(password({{"user", "bob-2"}, {"password", "another one"}, {"create", true}}, device).status, 409)
      << "one account per player";
  const Response fresh = password({{"user", "carol"}, {"password", "carols secret"}, {"create", true}});
  ASSERT_EQ(fresh.status, 200);
  EXPECT_NE(nlohmann::json::parse(fresh.body)["playerId"], player) << "without a session, a new player";

  struct Bad {
    nlohmann::json body;
    int status;
  };
  // The first four fail on their form: a two-letter name, a name with a non-ASCII letter, a
  // five-character password and a password that is a number. The last is well formed but unknown,
  // and gets the same 401 as a wrong password does below.
  const Bad refused[] = {
      {{{"user", "al"}, {"password", "correct horse"}}, 400},
      {{{"user", "\u00e4lice"}, {"password", "correct horse"}}, 400},
      {{{"user", "alice.w"}, {"password", "short"}}, 400},
      {{{"user", "alice.w"}, {"password", 12345678}}, 400},
      {{{"user", "nobody"}, {"password", "correct horse"}}, 401},
  };
  for (const Bad& b : refused) EXPECT_EQ(password(b.body).status, b.status) << b.body;

  const nlohmann::json right = {{"user", "ALICE.W"}, {"password", "correct horse"}};
  const nlohmann::json wrong = {{"user", "alice.w"}, {"password", "wrong horse"}};
  const Response in = password(right);
  ASSERT_EQ(in.status, 200);
  EXPECT_EQ(nlohmann::json::parse(in.body)["playerId"], player);
  const std::string session = nlohmann::json::parse(in.body)["session"];
  EXPECT_EQ(Call("GET", "/v1/config", "", session).status, 200) << "a session like a device's";

  // Stops one miss short of the lock. If the success after it did not clear the count, the first
  // miss of the next loop would reach the limit and the later ones would get 429 instead of 401.
  for (int i = 0; i < Api::kLockAfterFailures - 1; ++i) EXPECT_EQ(password(wrong).status, 401);
  ASSERT_EQ(password(right).status, 200) << "a success clears the misses";
  // The miss that sets the lock is itself still answered with 401; the lock shows from the next
  // try on.
  for (int i = 0; i < Api::kLockAfterFailures; ++i) EXPECT_EQ(password(wrong).status, 401);
  EXPECT_EQ(password(right).status, 429) << "locked, even with the right password";
  now_ += Api::kLockMs + 1;
  EXPECT_EQ(password(right).status, 200) << "the lock runs out";
}

TEST_P(ApiTest, AnalyticsBatchesOfTheGamesEventsAreStoredAndCountedPerLevel) {
  const std::string session = Login("install-0001");
  const auto send = [&](const nlohmann::json& events) {
    return Call("POST", "/v1/analytics", nlohmann::json{{"events", events}}.dump(), session);
  };
  // atMs lies 1000 seconds before now_. The other events leave it out, and one leaves out its
  // params as well, so neither is required.
  const nlohmann::json start3 = {{"name", "level_start"},
                                 {"atMs", 1'799'999'000'000},
                                 {"params", {{"LevelName", "Level 3"}, {"character", "Mage"}, {"CurrentEnergy", 4}}}};
  const nlohmann::json won3 = {
      {"name", "level_end"},
      {"params", {{"LevelName", "Level 3"}, {"success", "Win"}, {"score", 420}, {"TotalTime", 2.5}}}};
  const nlohmann::json lost3 = {{"name", "level_end"}, {"params", {{"LevelName", "Level 3"}, {"success", "Lose"}}}};
  const nlohmann::json tutorial = {{"name", "level_start"}, {"params", {{"LevelName", "Tutorial"}}}};
  const nlohmann::json trap = {{"name", "GetIntoTrap"}, {"params", {{"TrapType", "Web"}}}};
  // start3 is sent twice on purpose: equal events are not merged, so it adds two to the stored
  // count and two to the starts of level 3.
  const Response stored = send({start3, start3, won3, lost3, tutorial, trap, {{"name", "UseScroll"}}});
  ASSERT_EQ(stored.status, 200) << stored.body;
  EXPECT_EQ(nlohmann::json::parse(stored.body)["stored"], 7);
  const auto funnel = storage_->Funnel();
  // The rows come in order of level, and "Tutorial" counts as level 0. The trap and the scroll are
  // stored but belong to no level, so seven events give two rows.
  ASSERT_EQ(funnel.size(), 2U);
  EXPECT_EQ(funnel[0].level, 0);
  EXPECT_EQ(funnel[0].starts, 1);
  EXPECT_EQ(funnel[1].level, 3);
  EXPECT_EQ(funnel[1].starts, 2);
  EXPECT_EQ(funnel[1].wins, 1) << "a lost end is no win";

  nlohmann::json manyParams = {{"name", "Purchased"}, {"params", nlohmann::json::object()}};
  // Running up to and including the limit makes one parameter too many.
  for (std::size_t i = 0; i <= Api::kMaxEventParams; ++i) manyParams["params"]["p" + std::to_string(i)] = 1;
  const nlohmann::json tooMany = nlohmann::json::array();
  // These batches break one rule or another: no events, an unknown name, a text one character too
  // long, a nested value, a malformed key, params that are no object, a parameter or an event too
  // many, a bare string among the events or in place of their list.
  const nlohmann::json refused[] = {
      nlohmann::json::array(),
      nlohmann::json::array({{{"name", "MadeUpEvent"}}}),
      nlohmann::json::array(
          {{{"name", "Purchased"}, {"params", {{"Item", std::string(Api::kMaxParamText + 1, 'x')}}}}}),
      nlohmann::json::array({{{"name", "Purchased"}, {"params", {{"Item", {{"nested", 1}}}}}}}),
      nlohmann::json::array({{{"name", "Purchased"}, {"params", {{"bad key!", "x"}}}}}),
      nlohmann::json::array({{{"name", "Purchased"}, {"params", "Item"}}}),
      nlohmann::json::array({manyParams}),
      nlohmann::json::array({start3, "level_start"}),
      nlohmann::json(std::vector<nlohmann::json>(Api::kMaxEventsPerBatch + 1, trap)),
      "level_start",
  };
  for (const nlohmann::json& r : refused) {
    now_ += 100;  // within the player's rate limit
    EXPECT_EQ(send(r).status, 400) << r.dump().substr(0, 120);
  }
  // One refused batch held the valid start3 beside a bad entry; storing events one by one until
  // the first bad one would have made this 3.
  EXPECT_EQ(storage_->Funnel()[1].starts, 2) << "a refused batch stores none of its events";
  EXPECT_EQ(Call("POST", "/v1/analytics", nlohmann::json{{"events", {trap}}}.dump()).status, 401);
}

TEST_P(ApiTest, ANewInstallsPlayerNameAndSessionAreStoredAndOpenItAfterARestart) {
  // Returns the whole reply, as this test compares player ids as well as sessions.
  const auto login = [&](const std::string& installId) {
    const Response r = Call("POST", "/v1/auth/device",
                            nlohmann::json{{"installId", installId}, {"installSecret", std::string(64, 'c')}}.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    return nlohmann::json::parse(r.body);
  };
  const nlohmann::json first = login("install-0001");
  const nlohmann::json second = login("install-0002");
  // A second login of the same install gives out another session. The loop after the restart uses
  // both, so the newer must not end the older.
  const nlohmann::json again = login("install-0001");
  EXPECT_EQ(again["playerId"], first["playerId"]);
  const auto names = storage_->DisplayNames({first["playerId"], second["playerId"]});
  EXPECT_EQ(names[0].rfind("User", 0), 0U) << names[0];
  EXPECT_EQ(names[1].rfind("User", 0), 0U) << names[1];
  EXPECT_NE(names[0], names[1]) << "automatic names never collide";

  // A new server on the same store: nothing held in memory, every session from the store.
  api_.reset();
  storage_.reset();
  std::string error;
  storage_ = OpenStorage(store_->Url(), error);
  ASSERT_NE(storage_, nullptr) << error;
  Api::Options options;
  options.nowMs = [this] { return now_; };
  api_ = std::make_unique<Api>(*storage_, game_, options);
  for (const nlohmann::json& granted : {first, second, again}) {
    EXPECT_EQ(Call("GET", "/v1/config", "", granted["session"]).status, 200) << granted.dump();
  }
  // A token that no login gave out is still refused, so the 200s above are not handed to just any
  // token.
  EXPECT_EQ(Call("GET", "/v1/config", "", std::string(64, 'f')).status, 401);
}

TEST_P(ApiTest, AroundMeWritesEveryNameAsTheJsonLibraryWouldAndReadsBackTheSame) {
  const std::string board = "Easy Mode Leaderboard";
  // Names as the store may hold them, whatever the name checks let through today.
  const std::vector<std::string> names = {"Quote\"Back\\slash", "Tab\tNew\nline\x01\x1f\x7f", "Żółw 亀"};
  // Left holding the last player's session, which then asks for the board.
  std::string session;
  nlohmann::json rows = nlohmann::json::array();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Response login =
        Call("POST", "/v1/auth/device",
             nlohmann::json{{"installId", "install-000" + std::to_string(i)}, {"installSecret", std::string(64, 'd')}}
                 .dump());
    const nlohmann::json granted = nlohmann::json::parse(login.body);
    const std::string player = granted["playerId"];
    session = granted["session"];
    ASSERT_EQ(storage_->SetName(player, names[i], "folded" + std::to_string(i), now_, 3), Storage::NameChange::Done);
    // The scores fall by one from 1000, so the board's order is that of the names and row i has
    // position i + 1.
    storage_->RaiseBest(board, player, 1000 - static_cast<std::int64_t>(i));
    rows.push_back({{"position", i + 1}, {"playerId", player}, {"displayName", names[i]}, {"value", 1000 - i}});
  }
  // Written straight to the store: the board's first load reads them.
  const Response r = Call("GET", "/v1/leaderboards/Easy%20Mode%20Leaderboard/around-me?max=20", "", session);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body, nlohmann::json({{"rows", rows}}).dump());
  EXPECT_EQ(nlohmann::json::parse(r.body)["rows"][1]["displayName"], names[1]);
}

TEST_P(ApiTest, ALostDatabaseConnectionIsAnsweredAsUnavailableAndThenReconnected) {
  if (GetParam() == Backend::Sqlite) GTEST_SKIP() << "an SQLite file has no connection to lose";
  const std::string session = Login("install-0001");
  store_->DropConnections();
  // Logging in a new install has to reach the database, so a cut connection cannot go unnoticed.
  const auto login = [&] {
    return Call("POST", "/v1/auth/device",
                nlohmann::json{{"installId", "install-0002"}, {"installSecret", std::string(64, 'b')}}.dump());
  };
  int unavailable = 0;
  Response after;
  // The pool's connections were all cut: each is found broken once, then made again.
  for (int i = 0; i < 8 && (after = login()).status != 200; ++i) {
    EXPECT_EQ(after.status, 503) << after.body;
    ++unavailable;
  }
  EXPECT_GE(unavailable, 1) << "a failed statement is no wrong secret and no new player";
  ASSERT_EQ(after.status, 200) << "the pool connects again";
  // The session given out before the cut still works, so the player need not log in again.
  EXPECT_EQ(Call("GET", "/v1/config", "", session).status, 200);
}

}  // namespace
}  // namespace cw::server
