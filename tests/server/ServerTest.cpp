/*
 * Drives the server program over loopback HTTP and checks the statuses, headers and JSON it
 * answers with, on an SQLite store and on a PostgreSQL one. The base fixture makes a temporary
 * directory and a store, forks a server that prints its port, and at the end stops the servers it
 * still holds. Tests log in for a session, then send that session or the operator's token as the
 * bearer of later calls. The score fixture adds the game's own core: the server hands out a run
 * and its seed, a bot plays that seed, and the recorded replay goes back for scoring. That order
 * matters, because a score is accepted only for a run the same player started.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>  // Boost 1.74's Asio uses std::exchange without including it
#include <vector>

#include "core/GameConfig.h"
#include "core/RunRecord.h"
#include "server/TestStore.h"
#include "sim/Bot.h"
#include "sim/RunSession.h"
#include "sim/Simulator.h"

namespace cw {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using nlohmann::json;

// A default Reply has status 0, which no HTTP answer carries, so it stands for a response that
// could not be read.
struct Reply {
  int status = 0;
  std::string body;
  std::string etag;
  std::map<std::string, std::string> headers;  // by lowercase name
  // Parses without exceptions: a body that is not JSON gives a discarded value, on which
  // contains() is false.
  json Json() const { return json::parse(body, nullptr, false); }
};

// The real server program on a free loopback port with its own store, for each test on each back end.
class ServerTest : public ::testing::TestWithParam<server::Backend> {
 protected:
  // The token file has to exist before Start, which passes its path to the server. The process id
  // in the directory's name keeps test processes running side by side apart.
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The name of a parameterised test holds a slash, as in "SomeTest/Sqlite"; with a dash
    // instead, the directory stays a single path component.
    std::replace(name.begin(), name.end(), '/', '-');
    dir_ = std::filesystem::temp_directory_path() / ("cw-server-" + std::to_string(getpid()) + "-" + name);
    // Process ids come round again, so a directory left by a crashed run could otherwise bring its
    // old database into this test.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "admin") << kAdmin << "\n";
    store_ = std::make_unique<server::TestStore>(GetParam(), dir_);
    // The skip leaves SetUp before a server is started. TearDown still runs, finds no process ids
    // and only clears up the store and the directory.
    if (store_->Url().empty()) GTEST_SKIP() << server::TestStore::kMissing;
    port_ = Start();
  }
  // The servers go first, then the store, whose destructor drops the test's PostgreSQL database,
  // and last the directory, which holds the SQLite file. A server killed by the signal fails the
  // check just as one with a non-zero exit code does.
  void TearDown() override {
    for (const pid_t pid : pids_) {
      kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the server stops cleanly on SIGTERM";
    }
    store_.reset();
    std::filesystem::remove_all(dir_);
  }

  // One more server process on the test's store; its port. It goes when the test process does,
  // even one that crashed, so that no server outlives its test holding ctest's output open.
  std::string Start() {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    const std::string admin = (dir_ / "admin").string();
    std::vector<std::string> words = {CW_SERVER_PATH, "--listen",           "127.0.0.1:0", "--db",
                                      store_->Url(),  "--admin-token-file", admin};
    // argv only points into the strings of words, so words must not change after this; execv needs
    // the null pointer at the end. Both are built before the fork, which leaves the child little
    // to do before it becomes the server.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // Taken before the fork for the child to compare with. The death signal covers only a parent
    // that dies after prctl; if it died earlier, the child already has another parent, sees a
    // different id and leaves.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(1);
      // The pipe becomes the server's standard output. The two original descriptors are then
      // closed, so that the server does not inherit them as well.
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      execv(CW_SERVER_PATH, argv.data());
      // Reached only when execv fails. _exit skips the exit handlers and buffered output that the
      // child copied from the test process.
      _exit(127);
    }
    // The parent has to give up its own write end, or fgets would wait for ever on a server that
    // died without printing a line.
    close(out[1]);
    EXPECT_GT(pid, 0);
    if (pid > 0) pids_.push_back(pid);
    FILE* lines = fdopen(out[0], "r");
    char line[256] = {};
    const bool said = fgets(line, sizeof line, lines) != nullptr;
    // Closes the pipe's read end along with the stream; only the server's first line is ever read.
    fclose(lines);
    EXPECT_TRUE(said) << "the server said nothing";
    const std::string text = line;
    EXPECT_EQ(text.rfind("listening on 127.0.0.1:", 0), 0U) << text;
    std::string port = text.substr(text.rfind(':') + 1);
    port.erase(port.find_last_not_of("\r\n") + 1);
    return port;
  }

  Reply Call(http::verb verb, const std::string& target, const std::string& body = "", const std::string& bearer = "",
             const std::string& ifNoneMatch = "") {
    return CallAt(port_, verb, target, body, bearer, ifNoneMatch);
  }
  // Opens a new connection for each call and returns the whole answer. A failed connect or write
  // throws and so fails the test, while a failed read returns an empty Reply. An empty bearer or
  // ifNoneMatch leaves its header out altogether.
  Reply CallAt(const std::string& port, http::verb verb, const std::string& target, const std::string& body = "",
               const std::string& bearer = "", const std::string& ifNoneMatch = "") {
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    boost::asio::ip::tcp::resolver resolver(io);
    stream.connect(resolver.resolve("127.0.0.1", port));
    // In Beast, 11 means HTTP/1.1.
    http::request<http::string_body> request(verb, target, 11);
    request.set(http::field::host, "127.0.0.1");
    if (!bearer.empty()) request.set(http::field::authorization, "Bearer " + bearer);
    if (!ifNoneMatch.empty()) request.set(http::field::if_none_match, ifNoneMatch);
    request.body() = body;
    // Sets Content-Length from the body, so it must come after the body is assigned.
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // A response body over 1 MiB ends the read with an error and so comes back as status 0.
    parser.body_limit(1 << 20);
    beast::error_code ec;
    http::read(stream, buffer, parser, ec);
    if (ec) return {};
    Reply reply{static_cast<int>(parser.get().result_int()),
                parser.get().body(),
                std::string(parser.get()[http::field::etag]),
                {}};
    // Header names are matched whatever their case in HTTP, but the map is not, so they are stored
    // in lower case. If a header is repeated, its last value stays.
    for (const auto& field : parser.get()) {
      std::string name(field.name_string());
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      reply.headers[name] = std::string(field.value());
    }
    return reply;
  }
  Reply Login(const std::string& installId, const std::string& secret) {
    return Call(http::verb::post, "/v1/auth/device", json{{"installId", installId}, {"installSecret", secret}}.dump());
  }

  // SetUp writes this into the file the server reads its token from, so calls that pass it as
  // bearer act as the operator.
  static constexpr const char* kAdmin = "operator-token-0123456789";
  std::filesystem::path dir_;
  std::unique_ptr<server::TestStore> store_;
  std::vector<pid_t> pids_;
  std::string port_;
};

// Runs each test of the fixture once per back end, with the back end's name as the suffix of the
// test's name.
INSTANTIATE_TEST_SUITE_P(Stores, ServerTest, ::testing::Values(server::Backend::Sqlite, server::Backend::Postgres),
                         server::BackendName);

// Two different secrets of equal length, so a login can carry a known install id with the wrong
// secret.
const std::string kSecretA(64, 'a');
const std::string kSecretB(64, 'b');

TEST_P(ServerTest, TimeAndDeviceLoginWhereOnlyTheInstallSecretOpensThePlayer) {
  const Reply time = Call(http::verb::get, "/v1/time");
  ASSERT_EQ(time.status, 200);
  // Shows that the unit is milliseconds: the present time in seconds is about a thousand times
  // below this bound.
  EXPECT_GT(time.Json()["utcMs"].get<long long>(), 1700000000000LL);

  const Reply first = Login("install-0001", kSecretA);
  ASSERT_EQ(first.status, 200) << first.body;
  const std::string player = first.Json()["playerId"];
  const std::string session = first.Json()["session"];
  EXPECT_EQ(session.size(), 64U);

  const Reply again = Login("install-0001", kSecretA);
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(again.Json()["playerId"], player) << "the same install is the same player";
  EXPECT_NE(again.Json()["session"], session) << "every login is a fresh session";

  EXPECT_EQ(Login("install-0001", kSecretB).status, 401) << "the install id alone is never a credential";
  EXPECT_NE(Login("install-0002", kSecretB).Json()["playerId"], player);

  struct Bad {
    std::string body;
    int status;
  };
  // The 400 cases are broken JSON, an array in place of an object, an id and a secret that are too
  // short, an id with forbidden characters, and a number where a string belongs. The last body,
  // 71680 bytes of x, is not JSON either, yet must get 413: its size decides before its content
  // does.
  const Bad refused[] = {
      {"not json", 400},
      {"[1,2]", 400},
      {json{{"installId", "short"}, {"installSecret", kSecretA}}.dump(), 400},
      {json{{"installId", "install-0003"}, {"installSecret", "abc"}}.dump(), 400},
      {json{{"installId", "install 0003; DROP TABLE devices"}, {"installSecret", kSecretA}}.dump(), 400},
      {json{{"installId", 12345678}, {"installSecret", kSecretA}}.dump(), 400},
      {std::string(70 * 1024, 'x'), 413},
  };
  for (const Bad& b : refused) {
    const Reply r = Call(http::verb::post, "/v1/auth/device", b.body);
    EXPECT_EQ(r.status, b.status) << b.body.substr(0, 60);
    // A reply that could not be read has no body to look into, and the status check above has
    // already failed for it.
    if (r.status != 0) {
      EXPECT_TRUE(r.Json().contains("error")) << r.body.substr(0, 60);
    }
  }
  EXPECT_EQ(Call(http::verb::get, "/v1/no-such").status, 404);
}

TEST_P(ServerTest, TuningValuesNeedASessionToReadAndTheAdminTokenAndTheirFormsToWrite) {
  const std::string session = Login("install-0001", kSecretA).Json()["session"];
  EXPECT_EQ(Call(http::verb::get, "/v1/config").status, 401);
  // As long as a real session, 64 characters, but never handed out by a login.
  EXPECT_EQ(Call(http::verb::get, "/v1/config", "", std::string(64, 'c')).status, 401) << "an unknown session";

  const json good = {{"param_EnergyForTimeMultiplier", "2"},
                     {"param_EnergyForTimeFrequency", "0.5"},
                     {"feature_ScenesWithRateDialog", "6,20,30"},
                     {"feature_ShouldShowRateButton", "1"}};
  EXPECT_EQ(Call(http::verb::put, "/v1/admin/config", good.dump(), session).status, 401) << "a player is no operator";
  ASSERT_EQ(Call(http::verb::put, "/v1/admin/config", good.dump(), kAdmin).status, 200);
  // Each object holds one wrong entry, so no other entry can be the cause of its refusal. The last
  // sends 2 as a JSON number, where the accepted set above has the string "2".
  const json bad[] = {
      {{"param_EnergyForTimeFrequency", "0"}},    {{"param_EnergyForTimeMultiplier", "0"}},
      {{"param_CoinsForRewardedVideo", "-5"}},    {{"feature_ShouldShowRateButton", "yes"}},
      {{"feature_ScenesWithRateDialog", "6,,7"}}, {{"no_such_key", "1"}},
      {{"param_EnergyForTimeMultiplier", 2}},
  };
  for (const json& b : bad) EXPECT_EQ(Call(http::verb::put, "/v1/admin/config", b.dump(), kAdmin).status, 400) << b;

  const Reply config = Call(http::verb::get, "/v1/config", "", session);
  ASSERT_EQ(config.status, 200);
  EXPECT_EQ(config.Json(), good) << "the refused writes changed nothing";
  EXPECT_EQ(Call(http::verb::get, "/v1/config", "", session, config.etag).status, 304);
}

TEST_P(ServerTest, ABrowserOnAnotherOriginMayCallTheEndpointsButNotTheOperatorsPage) {
  // Sent without a session, since a browser's preflight carries no credentials. The replies here
  // are not const because looking up a header with [] inserts an empty value when it is missing,
  // which then fails the check.
  Reply preflight = Call(http::verb::options, "/v1/player/name");
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.headers["access-control-allow-origin"], "*");
  EXPECT_NE(preflight.headers["access-control-allow-methods"].find("PUT"), std::string::npos);
  EXPECT_NE(preflight.headers["access-control-allow-headers"].find("Authorization"), std::string::npos);
  Reply time = Call(http::verb::get, "/v1/time");
  EXPECT_EQ(time.headers["access-control-allow-origin"], "*");
  EXPECT_EQ(time.headers["access-control-expose-headers"], "ETag");
  Reply page = Call(http::verb::get, "/admin");
  EXPECT_EQ(page.status, 401);
  // Uses count, as the header must be absent, not merely empty.
  EXPECT_EQ(page.headers.count("access-control-allow-origin"), 0U);
  EXPECT_EQ(page.headers["www-authenticate"].rfind("Basic ", 0), 0U) << "a browser asks for the token";
  EXPECT_EQ(Call(http::verb::get, "/admin", "", "not-the-token").status, 401);
}

TEST_P(ServerTest, AnAddressSendingTooFastIsSlowedDown) {
  int limited = 0;
  // Stops at the first 429, so limited ends as 0 or 1, and 300 is only the upper bound on the
  // calls made.
  for (int i = 0; i < 300 && limited == 0; ++i) limited += Call(http::verb::get, "/v1/time").status == 429 ? 1 : 0;
  EXPECT_EQ(limited, 1) << "past the burst the address waits";
}

// A deployer's stop may come the moment the server says it listens; it must still be a clean one.
TEST_P(ServerTest, AStopRightAfterTheServerSaysItListensIsClean) {
  // Repeated because the moment between the printed line and the signal differs from one start to
  // the next. The fixture's own server keeps running meanwhile.
  for (int i = 0; i < 20; ++i) {
    Start();
    const pid_t pid = pids_.back();
    // This process is waited for right here, so TearDown must not find it again: by then its id
    // could belong to another process.
    pids_.pop_back();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stop " << i << ", status " << status;
  }
}

TEST_P(ServerTest, NamesAreCheckedNormalisedUniqueWhateverTheirCaseAndChangedOnlySoOften) {
  const std::string alice = Login("install-alice", kSecretA).Json()["session"];
  const std::string bob = Login("install-bob-1", kSecretB).Json()["session"];
  const auto set = [&](const std::string& session, const std::string& name) {
    return Call(http::verb::put, "/v1/player/name", json{{"name", name}}.dump(), session);
  };
  struct Case {
    std::string name;
    int status;
  };
  const Case refused[] = {
      {"ab", 400},                 // too short
      {"seventeen letters", 400},  // too long
      {"bad\tname", 400},          // a control character
      {"evil\u202Ename", 400},     // a bidirectional override
      {" lead", 400},
      {"trail ", 400},
      {"two  spaces", 400},
      {"semi;colon", 400},
      {"User123", 400},    // the automatic form
      {"xXAdminXx", 400},  // blocklisted
  };
  for (const Case& c : refused) EXPECT_EQ(set(alice, c.name).status, c.status) << c.name;
  // Written out by hand because dump() throws on a string that is not valid UTF-8.
  EXPECT_EQ(Call(http::verb::put, "/v1/player/name", "{\"name\":\"\xff\xfe\xfd\"}", alice).status, 400) << "not UTF-8";
  EXPECT_EQ(set("", "Wanderer").status, 401);

  const Reply taken = set(alice, "Wanderer");
  ASSERT_EQ(taken.status, 200) << taken.body;
  EXPECT_EQ(set(bob, "WANDERER").status, 409) << "unique whatever the case";
  // Composed and decomposed spellings are one name: "Émile" as É and as E + combining acute.
  ASSERT_EQ(set(bob, "\u00C9mile").status, 200);
  const Reply decomposed = set(alice, "E\u0301mile");
  EXPECT_EQ(decomposed.status, 409) << decomposed.body;
  EXPECT_EQ(set(alice, "Путник_7").status, 200) << "letters of any script";
  EXPECT_EQ(set(alice, "Wanderer-2").status, 200);
  // Alice's accepted names so far are "Wanderer", the Cyrillic one and "Wanderer-2", which makes
  // three. Her refused tries, the 400s and the 409, did not count, or the limit would have come
  // sooner.
  EXPECT_EQ(set(alice, "Wanderer 3").status, 429) << "three changes a day";
}

// A run the server seeded, played by the expert bot on the game's own core and recorded.
struct PlayedRun {
  // Empty when no run was won, which callers can test for.
  std::string runId;
  Replay replay;
  RunResult result;
};

class ScoreTest : public ServerTest {
 protected:
  // A skip in the base only returns from the base, so the configuration is still loaded here,
  // though the test's body will not run.
  void SetUp() override {
    ServerTest::SetUp();
    auto loaded = LoadGameConfig(DefaultDataDir());
    ASSERT_TRUE(loaded.config) << loaded.error;
    config_ = *loaded.config;
  }
  json RunRequest() const {
    // Sixteen hexadecimal digits, padded with zeros, and the terminator: a hash of 0xab would
    // become "00000000000000ab".
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(config_.runDataHash));
    return {{"levelId", 1},           {"mode", "Easy"},        {"hero", "Warrior"},
            {"items", json::array()}, {"version", CW_VERSION}, {"dataHash", hash}};
  }
  // Runs of level 1 until the bot wins one (it wins nearly all).
  PlayedRun Win(const std::string& session) {
    // Each attempt asks for a new run, and so for its own seed; lost runs are never submitted.
    // After ten losses the failure is recorded without stopping the test, and the empty result
    // goes back.
    for (int attempt = 0; attempt < 10; ++attempt) {
      const Reply started = Call(http::verb::post, "/v1/runs", RunRequest().dump(), session);
      EXPECT_EQ(started.status, 200) << started.body;
      PlayedRun run;
      run.runId = started.Json()["runId"];
      ReplayHeader header;
      // The seed comes as a string, which keeps its digits exact for JSON readers that hold
      // numbers as doubles, and those are exact only up to 2^53.
      header.seed = std::stoull(started.Json()["seed"].get<std::string>());
      // Level, hero, version and data hash must stay in step with RunRequest: the replay has to
      // describe the run the server was asked for.
      header.level = config_.levels[0];
      header.hero = PlayerClass::Warrior;
      header.keys = FinishedTutorialKeys();
      header.version = CW_VERSION;
      header.dataHash = config_.runDataHash;
      run.result = PlayWithBot(config_, header, &run.replay, BotKind::Expert);
      if (run.result.outcome == "win") return run;
    }
    ADD_FAILURE() << "the bot won none of ten runs of level 1";
    return {};
  }
  Reply Submit(const std::string& session, const std::string& runId, const Replay& replay) {
    return Call(http::verb::post, "/v1/scores", json{{"runId", runId}, {"replay", WriteReplay(replay)}}.dump(),
                session);
  }
  GameConfig config_;
};

// Instantiating the base fixture does not cover a derived one. This runs the score tests on both
// back ends; the base's own tests are not repeated.
INSTANTIATE_TEST_SUITE_P(Stores, ScoreTest, ::testing::Values(server::Backend::Sqlite, server::Backend::Postgres),
                         server::BackendName);

TEST_P(ScoreTest, AWonReplayOfTheServersSeedIsPublishedOnceAndRankedAndEveryForgeryIsRefused) {
  const std::string alice = Login("install-alice", kSecretA).Json()["session"];
  const std::string bob = Login("install-bob-1", kSecretB).Json()["session"];
  const PlayedRun won = Win(alice);
  ASSERT_FALSE(won.runId.empty());

  // Forgeries first: each is refused, and none uses the run up but the reused one.
  Replay otherSeed = won.replay;
  otherSeed.header.seed += 1;
  Replay otherData = won.replay;
  otherData.header.dataHash ^= 1;
  Replay cheatKeys = won.replay;
  cheatKeys.header.keys["coinsCount"] = std::string("99999");
  Replay cut = won.replay;
  cut.inputs.resize(cut.inputs.size() / 2);  // it no longer wins
  // This submission and the next two name the run that is published further down, so they also
  // show that such refusals leave it open.
  EXPECT_EQ(Submit(bob, won.runId, won.replay).status, 409) << "another player's run";
  EXPECT_EQ(Submit("", won.runId, won.replay).status, 401);
  EXPECT_EQ(
      Call(http::verb::post, "/v1/scores", json{{"runId", won.runId}, {"replay", "garbage"}}.dump(), alice).status,
      400);
  // The altered replays go out under fresh runs, so that a run used up by one refusal cannot
  // decide the next, or spoil the one kept for publishing.
  const PlayedRun spare1 = Win(alice);
  EXPECT_EQ(Submit(alice, spare1.runId, otherSeed).status, 409) << "a replay of another seed";
  const PlayedRun spare2 = Win(alice);
  EXPECT_EQ(Submit(alice, spare2.runId, otherData).status, 409) << "a replay of other data";
  const PlayedRun spare3 = Win(alice);
  EXPECT_EQ(Submit(alice, spare3.runId, cheatKeys).status, 409) << "a profile key no run may start with";
  const PlayedRun spare4 = Win(alice);
  // Made from this run's own replay, so its header fits and only the missing half of the inputs
  // sets it apart.
  Replay cutOfSpare = spare4.replay;
  cutOfSpare.inputs.resize(cutOfSpare.inputs.size() / 2);
  EXPECT_EQ(Submit(alice, spare4.runId, cutOfSpare).status, 409) << "a replay that does not win";

  const Reply published = Submit(alice, won.runId, won.replay);
  ASSERT_EQ(published.status, 200) << published.body;
  EXPECT_EQ(published.Json()["board"], "Easy Mode Leaderboard");
  EXPECT_EQ(published.Json()["score"], won.result.score) << "the score is the server's own replay's";
  EXPECT_EQ(Submit(alice, won.runId, won.replay).status, 409) << "a runId is scored once";

  const PlayedRun bobs = Win(bob);
  ASSERT_EQ(Submit(bob, bobs.runId, bobs.replay).status, 200);
  const Reply board = Call(http::verb::get, "/v1/leaderboards/Easy%20Mode%20Leaderboard/around-me?max=20", "", bob);
  ASSERT_EQ(board.status, 200) << board.body;
  const json rows = board.Json()["rows"];
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0]["position"], 1);
  // Not strictly greater, because two wins may score the same.
  EXPECT_GE(rows[0]["value"].get<int>(), rows[1]["value"].get<int>());
  EXPECT_EQ(rows[0]["displayName"].get<std::string>().rfind("User", 0), 0U);
  EXPECT_EQ(Call(http::verb::get, "/v1/leaderboards/No%20Such%20Board/around-me", "", bob).status, 404);
}

TEST_P(ScoreTest, TwoServerProcessesOnOneDatabaseRankTheSameScores) {
  if (GetParam() == server::Backend::Sqlite) GTEST_SKIP() << "an SQLite store serves one process";
  // Start passes the same store address, so the two processes share one database but each has its
  // own port.
  const std::string other = Start();
  const std::string alice = Login("install-alice", kSecretA).Json()["session"];
  const std::string bob = Login("install-bob-1", kSecretB).Json()["session"];
  const std::string board = "/v1/leaderboards/Easy%20Mode%20Leaderboard/around-me?max=20";
  // Both hold the board in memory before any score: only the feed can bring the other's scores.
  ASSERT_EQ(CallAt(other, http::verb::get, board, "", alice).Json()["rows"].size(), 0U) << "a session of either";
  ASSERT_EQ(Call(http::verb::get, board, "", bob).Json()["rows"].size(), 0U);

  const PlayedRun alicesRun = Win(alice);
  ASSERT_EQ(Submit(alice, alicesRun.runId, alicesRun.replay).status, 200);
  const PlayedRun bobsRun = Win(bob);
  ASSERT_EQ(CallAt(other, http::verb::post, "/v1/scores",
                   json{{"runId", bobsRun.runId}, {"replay", WriteReplay(bobsRun.replay)}}.dump(), bob)
                .status,
            200)
      << "a run started through one process is scored through the other";

  // Asks until both scores show, at most 100 times with 20 ms between, so about two seconds of
  // waiting plus the calls. It returns the last answer even when a row is still missing, and the
  // size check then reports it.
  const auto rows = [&](const std::string& port, const std::string& session) {
    json seen;
    for (int i = 0; i < 100; ++i) {
      seen = CallAt(port, http::verb::get, board, "", session).Json()["rows"];
      if (seen.size() == 2) break;
      usleep(20'000);
    }
    return seen;
  };
  const json here = rows(port_, alice);
  const json there = rows(other, bob);
  ASSERT_EQ(here.size(), 2U) << here;
  EXPECT_EQ(here, there) << "the same positions, players, names and values through either";
  EXPECT_GE(here[0]["value"].get<long long>(), here[1]["value"].get<long long>());

  ASSERT_EQ(Call(http::verb::put, "/v1/player/name", json{{"name", "Wanderer"}}.dump(), alice).status, 200);
  bool renamed = false;
  // The name was set through the first server, so the other one is polled in the same way until it
  // shows.
  for (int i = 0; i < 100 && !renamed; ++i) {
    const json seen = CallAt(other, http::verb::get, board, "", bob).Json();
    for (const json& row : seen["rows"]) {
      renamed = renamed || row["displayName"] == "Wanderer";
    }
    if (!renamed) usleep(20'000);
  }
  EXPECT_TRUE(renamed) << "a new name chosen through one process shows on the other's board";
}

// The operator's page as a browser draws it: boards, tuning values and the level funnel.
TEST_P(ScoreTest, TheOperatorsPageShowsBoardsTuningAndTheLevelFunnelInABrowser) {
  if (GetParam() == server::Backend::Postgres) GTEST_SKIP() << "the page reads the store's interface: once is enough";
  const std::string alice = Login("install-alice", kSecretA).Json()["session"];
  ASSERT_EQ(Call(http::verb::put, "/v1/player/name", json{{"name", "Wanderer"}}.dump(), alice).status, 200);
  const PlayedRun won = Win(alice);
  ASSERT_EQ(Submit(alice, won.runId, won.replay).status, 200);
  ASSERT_EQ(
      Call(http::verb::put, "/v1/admin/config", json{{"param_CoinsForRewardedVideo", "75"}}.dump(), kAdmin).status,
      200);
  const json start = {{"name", "level_start"}, {"params", {{"LevelName", "Level 4"}, {"character", "Mage"}}}};
  const json win = {{"name", "level_end"}, {"params", {{"LevelName", "Level 4"}, {"success", "Win"}}}};
  // Three starts and one win of level 4, the counts looked for in the page's funnel below.
  const json events = {{"events", {start, start, start, win}}};
  ASSERT_EQ(Call(http::verb::post, "/v1/analytics", events.dump(), alice).status, 200);

  // Kept in the test's directory, so the browser's profile goes when TearDown removes it.
  const std::filesystem::path profile = dir_ / "chromium";
  // The user name and token in the address answer the page's Basic authentication. The dumped page
  // comes through the pipe, while the browser's own messages go to a log file and cannot mix with
  // it.
  const std::string command =
      "chromium --headless=new --no-sandbox --disable-gpu --no-first-run --user-data-dir=" + profile.string() +
      " --dump-dom 'http://operator:" + kAdmin + "@127.0.0.1:" + port_ + "/admin' 2>" +
      (dir_ / "chromium.log").string();
  FILE* out = popen(command.c_str(), "r");
  std::string dom;
  if (out != nullptr) {
    char chunk[4096];
    // Appends by length, as fread puts no terminator in the chunk; a read of 0 bytes ends the
    // loop.
    for (std::size_t n = 0; (n = fread(chunk, 1, sizeof chunk, out)) > 0;) dom.append(chunk, n);
    pclose(out);
  }
  // With no page at all the browser is taken to be unable to start, and the test is skipped with
  // the first 400 characters of its log.
  if (dom.find("<html") == std::string::npos) {
    std::ifstream log(dir_ / "chromium.log");
    const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    GTEST_SKIP() << "chromium cannot start here (tools/install-deps.sh installs it): " << said.substr(0, 400);
  }
  // Looks for the two cells side by side, which ties the score to this player's row.
  EXPECT_NE(dom.find("<td>Wanderer</td><td>" + std::to_string(won.result.score) + "</td>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<td>param_CoinsForRewardedVideo</td><td>75</td>"), std::string::npos);
  EXPECT_NE(dom.find(R"(class="starts" data-level="4" data-count="3")"), std::string::npos) << "three starts";
  EXPECT_NE(dom.find(R"(class="wins" data-level="4" data-count="1")"), std::string::npos) << "one win";
  EXPECT_NE(dom.find("<svg"), std::string::npos);
}

}  // namespace
}  // namespace cw
