#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "ServerProcess.h"
#include "core/GameConfig.h"
#include "online/LeaderboardLogin.h"
#include "online/LeaderboardManager.h"
#include "online/ServerAnalytics.h"
#include "platform/Ui.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/NetworkTime.h"
#include "sim/GameSession.h"
#include "turns/SceneController.h"

namespace cw {
namespace {

using namespace std::chrono_literals;

const GameConfig& Config() {
  static const GameConfig config = *LoadGameConfig(DefaultDataDir()).config;
  return config;
}

// The whole game headless, talking to a server at `url` through the real HTTP client.
struct OnlineGame {
  explicit OnlineGame(const std::string& url, const std::string& script = "") : http(url) {
    GameSession::Options options;
    options.seed = 7;
    session = std::make_unique<GameSession>(Config(), profile, options);
    Engine& e = session->GetEngine();
    e.http = &http;
    e.SetInternetTime(&time);  // the server's time, as the game reads it
    analytics = std::make_unique<ServerAnalytics>(profile, e.log);
    e.SetAnalytics(analytics.get());
    if (!script.empty()) {
      auto lines = ParseSessionScript(script);
      for (SessionLine& line : *lines.value) session->Schedule(std::move(line));
    }
  }
  Engine& GetEngine() { return session->GetEngine(); }
  // Ticks; with `waitForServer` each tick waits until the server has answered what it was asked,
  // so the game meets the answers as a slow frame rate would.
  bool StepUntil(const std::function<bool()>& done, int maxTicks, bool waitForServer = true) {
    for (int i = 0; i < maxTicks; ++i) {
      if (done()) return true;
      session->Tick();
      if (waitForServer) http.WaitForAnswers(10s);
    }
    return done();
  }
  MemoryPreferences profile;
  CurlHttpClient http;
  Log timeLog;
  NetworkTime time{&http, timeLog};  // outlives the session that reads it
  std::unique_ptr<GameSession> session;
  std::unique_ptr<ServerAnalytics> analytics;
};

bool Shown(Engine& e, const char* name) {
  const Node* n = e.Find(name);
  return n != nullptr && n->ActiveInHierarchy();
}

// Past the tutorial, on to the first level, the bot playing it.
constexpr const char* kFirstLevel =
    "{\"tick\":200,\"press\":\"OptionsClose\"}\n"
    "{\"tick\":220,\"press\":\"SkipTutorialButton\"}\n"
    "{\"tick\":240,\"press\":\"PlayButton\"}\n"
    "{\"tick\":300,\"bot\":\"play\"}\n"
    "{\"tick\":310,\"press\":\"LevelCard1\"}\n";

// A fresh install plays the first level until its end screen asks for a name after a win. The
// server seeds each run, so now and then the bot loses one: then another install tries again.
std::unique_ptr<OnlineGame> WinTheFirstLevel(const std::string& url) {
  for (int attempt = 0; attempt < 6; ++attempt) {
    auto game = std::make_unique<OnlineGame>(url, kFirstLevel);
    Engine& e = game->GetEngine();
    const auto over = [&] {
      const SceneController* scene = e.GetInstance<SceneController>();
      return scene != nullptr && scene->outcome != RunOutcome::Running;
    };
    if (!game->StepUntil(over, 20000)) return nullptr;
    if (e.GetInstance<SceneController>()->outcome != RunOutcome::Won) continue;
    if (!game->StepUntil([&] { return Shown(e, "ChangeNickPanel"); }, 600)) return nullptr;
    return game;
  }
  return nullptr;
}

class OnlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("cw-online-" + std::to_string(getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    server_ = std::make_unique<testing::ServerProcess>(CW_SERVER_PATH, dir_, "operator-token-0123456789");
    ASSERT_EQ(server_->Error(), "");
  }
  void TearDown() override {
    server_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  std::unique_ptr<testing::ServerProcess> server_;
};

// A fresh install logs in, plays a level on the server's seed, wins, names itself when the
// leaderboard is first shown, and finds its published score ranked and marked as its own.
TEST_F(OnlineTest, AWonRunIsPublishedOnTheServersSeedAndRankedAsThePlayers) {
  const auto won = WinTheFirstLevel(server_->Url());
  ASSERT_NE(won, nullptr) << "no won run in six tries";
  OnlineGame& game = *won;
  Engine& e = game.GetEngine();
  ASSERT_TRUE(LeaderboardLogin::Instance()->isLoggedIn);
  EXPECT_EQ(e.Prefs().GetString(LeaderboardLogin::kInstallSecretKey).size(), 64U) << "256 bits, kept in the profile";
  const std::string secret = e.Prefs().GetString(LeaderboardLogin::kInstallSecretKey);

  const Node* nick = e.Find("ChangeNickPanel");
  const Node* last = nullptr;
  for (const Node* child : nick->Parent()->Children()) last = child;
  EXPECT_EQ(last, nick) << "drawn over the end screen it shares a layer with";
  const SceneController* scene = SceneController::Instance();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->outcome, RunOutcome::Won);
  const int score = scene->totalScore;

  // A refusal is shown on the panel, which stays open.
  e.Find("NickField")->GetUi()->text = "x";
  e.QueueInput(PressButton{"NickOkButton"});
  ASSERT_TRUE(game.StepUntil([&] { return Shown(e, "NickError"); }, 200));
  EXPECT_EQ(e.Find("NickError")->GetUi()->key, "nick_invalid");
  EXPECT_TRUE(Shown(e, "ChangeNickPanel"));

  e.Find("NickField")->GetUi()->text = "Ada Lovelace";
  e.QueueInput(PressButton{"NickOkButton"});
  const LeaderboardManager* list = LeaderboardManager::Instance();
  ASSERT_TRUE(game.StepUntil([&] { return list->index > 0; }, 600));
  EXPECT_FALSE(Shown(e, "ChangeNickPanel"));
  EXPECT_EQ(e.Prefs().GetString(LeaderboardLogin::kNickNameKey), "Ada Lovelace");
  const LeaderboardEntry& row = list->leaderboardEntry[0];
  EXPECT_EQ(row.rankText->GetUi()->text, "1");
  EXPECT_EQ(row.nameText->GetUi()->text, "Ada Lovelace (You)");
  EXPECT_EQ(row.scoreText->GetUi()->text, std::to_string(score));
  EXPECT_FALSE(Shown(e, "LeaderboardState")) << "no no-connection line over the rows";
  EXPECT_EQ(e.Prefs().GetString(LeaderboardLogin::kInstallSecretKey), secret);
}

// Closing the name panel keeps the name the server gave at the first login ("User" and a number,
// a form it keeps for itself) and shows the board at once; nothing is stored, so a later launch asks.
TEST_F(OnlineTest, ClosingTheNamePanelKeepsTheServersNameAndShowsTheBoard) {
  const auto won = WinTheFirstLevel(server_->Url());
  ASSERT_NE(won, nullptr) << "no won run in six tries";
  OnlineGame& game = *won;
  Engine& e = game.GetEngine();
  e.QueueInput(PressButton{"NickCloseButton"});
  const LeaderboardManager* list = LeaderboardManager::Instance();
  ASSERT_TRUE(game.StepUntil([&] { return list->index > 0; }, 600));
  EXPECT_FALSE(Shown(e, "ChangeNickPanel"));
  const std::string name = list->leaderboardEntry[0].nameText->GetUi()->text;
  EXPECT_EQ(name.rfind("User", 0), 0U) << name;
  EXPECT_TRUE(name.ends_with(" (You)")) << name;
  EXPECT_FALSE(e.Prefs().HasKey(LeaderboardLogin::kNickNameKey));
}

// A server that cannot be reached, one that takes the connection and never answers, and one that
// answers garbage: the game goes on tick after tick, never waiting, and simply stays offline.
class BadServer {
 public:
  enum class Kind { Silent, Garbage };
  explicit BadServer(Kind kind) : kind_(kind) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 16);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (kind_ == Kind::Garbage) thread_ = std::thread([this] { Serve(); });
  }
  ~BadServer() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void Serve() {
    while (!stop_) {
      const int client = accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      char buffer[4096];
      (void)read(client, buffer, sizeof buffer);
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 12\r\nConnection: close\r\n\r\n{\"rows\":[1,";
      (void)write(client, answer.data(), answer.size());
      close(client);
    }
  }
  Kind kind_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(OfflineTest, DownSilentOrGarbledServersNeverHoldATickAndLeaveTheGameOffline) {
  BadServer silent(BadServer::Kind::Silent);
  BadServer garbage(BadServer::Kind::Garbage);
  const struct {
    const char* what;
    std::string url;
  } cases[] = {{"down", "http://127.0.0.1:1"}, {"silent", silent.Url()}, {"garbage", garbage.Url()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OnlineGame game(c.url);
    Engine& e = game.GetEngine();
    const auto began = std::chrono::steady_clock::now();
    game.StepUntil([] { return false; }, 600, /*waitForServer=*/false);
    EXPECT_EQ(e.TickCount(), 600U);
    EXPECT_EQ(e.ActiveSceneName(), "MainMenu");
    const LeaderboardLogin* login = LeaderboardLogin::Instance();
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(login->isLoggedIn);
    EXPECT_FALSE(e.GetInternetTime().IsTrusted()) << "no time from a server that gave none";
    e.GetAnalytics().LogEvent("OfflineCheck", {{"level", 3LL}});
    game.StepUntil([] { return false; }, 120, /*waitForServer=*/false);
    const auto queued = game.analytics->Queued();
    ASSERT_FALSE(queued.empty());
    EXPECT_NE(queued.back().find("OfflineCheck"), std::string::npos) << "kept while the server is no use";
    if (std::string(c.what) == "silent") {
      // Ten simulated seconds went by while the login's five-second time-out had not yet run out.
      EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
      EXPECT_FALSE(game.http.WaitForAnswers(0ms)) << "the login is still waiting for its answer";
    }
  }
}

// The server's time, carried on the monotonic clock; anything that is not a time is ignored.
TEST(NetworkTimeTest, TakesOnlyPlausibleTimesAndBacksOffAfterFailures) {
  Log log;
  FakeHttpClient http;
  NetworkTime time(&http, log);
  time.Poll();
  ASSERT_EQ(http.PendingCount(), 1U);
  time.Poll();
  EXPECT_EQ(http.PendingCount(), 1U) << "one request at a time";
  const struct {
    HttpResponse answer;
    bool taken;
  } cases[] = {
      {{0, "", "", "refused"}, false},          {{500, R"({"utcMs":1800000000000})", "", ""}, false},
      {{200, "garbage", "", ""}, false},        {{200, R"({"utcMs":"1800000000000"})", "", ""}, false},
      {{200, R"({"utcMs":5})", "", ""}, false}, {{200, R"({"utcMs":1800000000000})", "", ""}, true},
  };
  const InternetTime::Monotonic at = time.MonotonicNow();
  for (const auto& c : cases) {
    EXPECT_EQ(time.Accept(c.answer, at, at), c.taken) << c.answer.body;
  }
  const auto trusted = time.TrustedNow();
  ASSERT_TRUE(trusted.has_value());
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(trusted->time_since_epoch()).count();
  EXPECT_GE(ms, 1800000000000LL);
  EXPECT_LT(ms, 1800000000000LL + 60000) << "carried on from the reading by the monotonic clock";

  // A failed request is not repeated at once.
  http.FailAll();
  http.Drain();
  time.Poll();
  EXPECT_EQ(http.PendingCount(), 0U) << "a pause after a failure";
}

// Events leave the profile only once the server has taken them; a refusal of the batch itself
// drops it rather than blocking the queue for ever, and the queue keeps only its newest events.
TEST(ServerAnalyticsTest, EventsLeaveTheProfileOnlyWhenTheServerTookThem) {
  Engine engine;
  FakeHttpClient http;
  engine.http = &http;
  MemoryPreferences prefs;
  ServerAnalytics analytics(prefs, engine.log);
  analytics.LogEvent("level_start", {{"level", 4LL}, {"character", std::string("Mage")}, {"ratio", 0.5}});
  analytics.LogEvent("level_end");
  analytics.Pump(engine, "");
  EXPECT_EQ(http.PendingCount(), 0U) << "nothing goes out without a session";

  const struct {
    int status;
    std::size_t left;
  } answers[] = {{0, 2}, {500, 2}, {404, 2}, {200, 0}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a.status);
    engine.RunTicks(60 * 400);  // past any pause
    analytics.Pump(engine, "Bearer s");
    ASSERT_EQ(http.PendingCount(), 1U);
    const nlohmann::json body = nlohmann::json::parse(http.FindPending("/v1/analytics")->body);
    ASSERT_EQ(body["events"].size(), 2U);
    EXPECT_EQ(body["events"][0]["params"]["character"], "Mage");
    http.Answer("/v1/analytics", HttpResponse{a.status, "", "", ""});
    http.Drain();
    EXPECT_EQ(analytics.QueuedCount(), a.left);
    // Another store over the same profile, as after a restart, finds the same queue.
    EXPECT_EQ(ServerAnalytics(prefs, engine.log).QueuedCount(), a.left);
  }

  analytics.LogEvent("bad");
  analytics.Pump(engine, "Bearer s");
  http.Answer("/v1/analytics", HttpResponse{400, R"({"error":"no such event"})", "", ""});
  http.Drain();
  EXPECT_EQ(analytics.QueuedCount(), 0U) << "a batch the server refuses is not sent for ever";

  for (std::size_t i = 0; i < ServerAnalytics::kMaxQueued + 3; ++i) analytics.LogEvent("e" + std::to_string(i));
  EXPECT_EQ(analytics.QueuedCount(), ServerAnalytics::kMaxQueued);
  EXPECT_NE(analytics.Queued().front().find("\"e3\""), std::string::npos) << "the oldest went";
}

}  // namespace
}  // namespace cw
