#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>  // Boost 1.74's Asio uses std::exchange without including it
#include <vector>

extern char** environ;

namespace cw {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using nlohmann::json;

struct Reply {
  int status = 0;
  std::string body;
  std::string etag;
  json Json() const { return json::parse(body, nullptr, false); }
};

// The real server program on a free loopback port with its own database, for each test.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("cw-server-" + std::to_string(getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "admin") << kAdmin << "\n";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string db = "sqlite:" + (dir_ / "server.db").string();
    const std::string admin = (dir_ / "admin").string();
    std::vector<std::string> words = {CW_SERVER_PATH,       "--listen", "127.0.0.1:0", "--db", db,
                                      "--admin-token-file", admin};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid_, CW_SERVER_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, lines), nullptr) << "the server said nothing";
    fclose(lines);
    const std::string said = line;
    ASSERT_EQ(said.rfind("listening on 127.0.0.1:", 0), 0U) << said;
    port_ = said.substr(said.rfind(':') + 1);
    port_.erase(port_.find_last_not_of("\r\n") + 1);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the server stops cleanly on SIGTERM";
    }
    std::filesystem::remove_all(dir_);
  }

  Reply Call(http::verb verb, const std::string& target, const std::string& body = "", const std::string& bearer = "",
             const std::string& ifNoneMatch = "") {
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    boost::asio::ip::tcp::resolver resolver(io);
    stream.connect(resolver.resolve("127.0.0.1", port_));
    http::request<http::string_body> request(verb, target, 11);
    request.set(http::field::host, "127.0.0.1");
    if (!bearer.empty()) request.set(http::field::authorization, "Bearer " + bearer);
    if (!ifNoneMatch.empty()) request.set(http::field::if_none_match, ifNoneMatch);
    request.body() = body;
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(1 << 20);
    beast::error_code ec;
    http::read(stream, buffer, parser, ec);
    if (ec) return {};
    return {static_cast<int>(parser.get().result_int()), parser.get().body(),
            std::string(parser.get()[http::field::etag])};
  }
  Reply Login(const std::string& installId, const std::string& secret) {
    return Call(http::verb::post, "/v1/auth/device", json{{"installId", installId}, {"installSecret", secret}}.dump());
  }

  static constexpr const char* kAdmin = "operator-token-0123456789";
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  std::string port_;
};

const std::string kSecretA(64, 'a');
const std::string kSecretB(64, 'b');

TEST_F(ServerTest, TimeAndDeviceLoginWhereOnlyTheInstallSecretOpensThePlayer) {
  const Reply time = Call(http::verb::get, "/v1/time");
  ASSERT_EQ(time.status, 200);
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
    if (r.status != 0) {
      EXPECT_TRUE(r.Json().contains("error")) << r.body.substr(0, 60);
    }
  }
  EXPECT_EQ(Call(http::verb::get, "/v1/no-such").status, 404);
}

TEST_F(ServerTest, TuningValuesNeedASessionToReadAndTheAdminTokenAndTheirFormsToWrite) {
  const std::string session = Login("install-0001", kSecretA).Json()["session"];
  EXPECT_EQ(Call(http::verb::get, "/v1/config").status, 401);
  EXPECT_EQ(Call(http::verb::get, "/v1/config", "", std::string(64, 'c')).status, 401) << "an unknown session";

  const json good = {{"param_EnergyForTimeMultiplier", "2"},
                     {"param_EnergyForTimeFrequency", "0.5"},
                     {"feature_ScenesWithRateDialog", "6,20,30"},
                     {"feature_ShouldShowRateButton", "1"}};
  EXPECT_EQ(Call(http::verb::put, "/v1/admin/config", good.dump(), session).status, 401) << "a player is no operator";
  ASSERT_EQ(Call(http::verb::put, "/v1/admin/config", good.dump(), kAdmin).status, 200);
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

TEST_F(ServerTest, AnAddressSendingTooFastIsSlowedDown) {
  int limited = 0;
  for (int i = 0; i < 300 && limited == 0; ++i) limited += Call(http::verb::get, "/v1/time").status == 429 ? 1 : 0;
  EXPECT_EQ(limited, 1) << "past the burst the address waits";
}

}  // namespace
}  // namespace cw
