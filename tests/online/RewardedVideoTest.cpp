/*
 * Plays rewarded videos in a headless game whose HTTP answers are supplied by hand, and checks
 * what the player is paid. The MenuWithVideo constructor logs in and loads a video; a test then
 * watches, confirms and closes in the order it wants to examine. Between confirmation and payment
 * the debt sits in the profile under giveReward, which goes back to "none" once settled. The last
 * test carries that key from a killed child process to a new session through a SQLite file.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/GameController.h"
#include "online/ADsManager.h"
#include "online/LeaderboardLogin.h"
#include "platform/store/SqlitePreferences.h"
#include "sim/GameSession.h"

namespace cw {
namespace {

using Reward = ADsManager::RewardType;

// Loaded on the first call and kept for the whole process, so kVideoCoins below can already use it
// during static initialization.
const GameConfig& Config() {
  static const GameConfig config = *LoadGameConfig(DefaultDataDir()).config;
  return config;
}

constexpr const char* kToMenu =
    "{\"tick\":200,\"press\":\"OptionsClose\"}\n"
    "{\"tick\":220,\"press\":\"SkipTutorialButton\"}\n";

// The game in its menu, logged in to a server the test answers by hand, a coins video loaded.
struct MenuWithVideo {
  explicit MenuWithVideo(MapPreferences& profile) {
    GameSession::Options options;
    session = std::make_unique<GameSession>(Config(), profile, options);
    Engine& e = session->GetEngine();
    e.http = &http;
    auto lines = ParseSessionScript(kToMenu);
    for (SessionLine& line : *lines.value) session->Schedule(std::move(line));
    // Each answer comes after ticks in which the game can send the matching request: first the
    // login, then the coins slot. The 32 b's given as the nonce turn up again in the path of the
    // completion request.
    Ticks(2);
    http.Answer("/v1/auth/device", {200, R"({"playerId":"p1","session":")" + std::string(64, 'a') + R"("})", "", ""});
    session->Play(90);
    http.Answer("/v1/ads/rewarded?slot=coins",
                {200, R"({"adId":"house-coins","durationMs":3000,"nonce":")" + std::string(32, 'b') + R"("})", "", ""});
    Ticks(2);
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) session->Tick();
  }
  Engine& GetEngine() { return session->GetEngine(); }
  int Coins() { return GameController::Instance()->CoinsCount(); }
  // Shows the coins video and plays it to its end; the server is then asked for the reward.
  void WatchToTheEnd() {
    ASSERT_TRUE(ADsManager::RewardedVideoLoaded(Reward::coins));
    ASSERT_TRUE(ADsManager::Instance()->ShowRewardedVideo(Reward::coins));
    // The video's 3000 ms are 180 ticks at 60 a second; two more let the game notice the end and
    // send the completion request.
    Ticks(3 * 60 + 2);
    ASSERT_NE(http.FindPending("/v1/ads/" + std::string(32, 'b') + "/complete"), nullptr);
  }
  void Confirm() {
    http.Answer("/v1/ads/" + std::string(32, 'b') + "/complete", {200, R"({"slot":"coins","earned":true})", "", ""});
    Ticks(1);
  }
  void Close() {
    GetEngine().QueueInput(PressButton{"VideoCloseButton"});
    Ticks(2);
  }
  // Declared before the session, hence destroyed after it: the engine holds a pointer to this
  // client.
  FakeHttpClient http;
  std::unique_ptr<GameSession> session;
};

const int kVideoCoins = Config().economy.coinsForRewardedVideo;

// Whichever comes first, the server's confirmation or the player's close, the coins come once.
TEST(RewardedVideoTest, AWatchedVideoPaysOnceWhetherEarnedComesBeforeOrAfterTheClose) {
  for (const bool closeFirst : {false, true}) {
    SCOPED_TRACE(closeFirst ? "closed while the reward was being confirmed" : "confirmed, then closed");
    MemoryPreferences profile;
    MenuWithVideo game(profile);
    const int before = game.Coins();
    game.WatchToTheEnd();
    if (closeFirst) {
      game.Close();
      EXPECT_EQ(game.Coins(), before) << "nothing before the server has confirmed it";
      game.Confirm();
    } else {
      game.Confirm();
      EXPECT_EQ(profile.GetString("giveReward"), "coins") << "owed from the moment it is confirmed";
      game.Close();
    }
    // Spare ticks in which a second payment would show up in the balance.
    game.Ticks(5);
    EXPECT_EQ(game.Coins(), before + kVideoCoins);
    EXPECT_EQ(profile.GetString("giveReward"), "none");
    EXPECT_EQ(game.GetEngine().DefaultAnalytics().Count("GetRewardForVideo"), 1U);
  }
}

// The menu's energy button plays the shared video and the economy credits it: its amount, once.
TEST(RewardedVideoTest, TheEnergyButtonsVideoPaysTheEconomysEnergyOnce) {
  MemoryPreferences profile;
  MenuWithVideo game(profile);
  GameController* controller = GameController::Instance();
  // Adds the negated charge, so a charge of 5 becomes 5 - 5 = 0 and the final check can compare
  // with the video's amount alone.
  controller->EnergyCharge(-controller->EnergyCharge());  // spent: the energy video is worth watching
  ASSERT_TRUE(game.GetEngine().Find("GetMoreEnergyVideoButton")->ActiveInHierarchy());
  game.GetEngine().QueueInput(PressButton{"GetMoreEnergyVideoButton"});
  // Two ticks more than in WatchToTheEnd, since the video starts from a queued press that a tick
  // has to take up first.
  game.Ticks(3 * 60 + 4);
  ASSERT_NE(game.http.FindPending("/v1/ads/" + std::string(32, 'b') + "/complete"), nullptr);
  // The answer names the coins slot although energy is due: what gets credited follows from the
  // button, not from this field.
  game.http.Answer("/v1/ads/" + std::string(32, 'b') + "/complete", {200, R"({"slot":"coins","earned":true})", "", ""});
  game.Ticks(1);
  game.Close();
  game.Ticks(5);
  EXPECT_EQ(controller->EnergyCharge(), Config().economy.energyForRewardedVideo);
  EXPECT_EQ(profile.GetString("giveReward"), "none");
}

TEST(RewardedVideoTest, AVideoClosedEarlyOrUnconfirmedPaysNothingAndTheSlotLoadsAgain) {
  for (const bool early : {true, false}) {
    SCOPED_TRACE(early ? "closed early" : "refused by the server");
    MemoryPreferences profile;
    MenuWithVideo game(profile);
    const int before = game.Coins();
    ASSERT_TRUE(ADsManager::Instance()->ShowRewardedVideo(Reward::coins));
    if (early) {
      // One second of the three, so the video is closed with 120 ticks still to play.
      game.Ticks(60);
      game.Close();
    } else {
      game.Ticks(3 * 60 + 2);
      game.Close();
      // The refusal arrives after the close, the point at which a confirmation would have paid at
      // once.
      game.http.Answer("/v1/ads/" + std::string(32, 'b') + "/complete",
                       {409, R"({"error":"the video has not played to its end"})", "", ""});
      game.Ticks(2);
    }
    game.Ticks(5);
    EXPECT_EQ(game.Coins(), before);
    EXPECT_EQ(profile.GetString("giveReward"), "none");
    // The constructor already answered the first request for this slot, so one pending here is a
    // new one.
    EXPECT_NE(game.http.FindPending("/v1/ads/rewarded?slot=coins"), nullptr) << "a new video for the slot";
  }
}

// A child process plays the video and is killed with SIGKILL at one step; the profile it leaves is
// opened by the next launch, whose menu pays what is still owed, never twice.
TEST(RewardedVideoTest, AnOwedRewardSurvivesAKillAtEachStepAndIsPaidOnce) {
  enum class Step { Watching, Confirmed, Credited };
  const struct {
    Step step;
    const char* what;
    int paidAtRestart;
  } steps[] = {{Step::Watching, "killed while watching", 0},
               {Step::Confirmed, "killed between the confirmation and the credit", 1},
               {Step::Credited, "killed after the credit", 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("cw-video-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "profile.db").string();
    int coinsBeforeVideo = 0;
    {
      // The block closes session and store before the fork, leaving the child to open a connection
      // of its own.
      Log log;
      auto opened = SqlitePreferences::Open(path, log);
      ASSERT_TRUE(opened.store);
      MenuWithVideo game(*opened.store);
      coinsBeforeVideo = game.Coins();
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Log log;
      auto opened = SqlitePreferences::Open(path, log);
      MenuWithVideo game(*opened.store);
      game.WatchToTheEnd();
      // The completion request is out but unanswered, so nothing is owed yet.
      if (s.step == Step::Watching) raise(SIGKILL);
      game.Confirm();
      // Here giveReward is stored but the video is still open, so the coins have not been
      // credited.
      if (s.step == Step::Confirmed) raise(SIGKILL);
      game.Close();
      game.Ticks(3);
      raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Checks for SIGKILL itself, so a child that crashed with another signal does not pass as
    // killed on schedule.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    Log log;
    auto reopened = SqlitePreferences::Open(path, log);
    ASSERT_TRUE(reopened.store);
    // Payments before and after the restart add up to 0 + 0 for Watching, 0 + 1 for Confirmed and
    // 1 + 0 for Credited.
    const int paidBefore = s.step == Step::Credited ? 1 : 0;
    GameSession::Options options;
    // This session is given no HTTP client: the debt is settled from the profile alone, without
    // asking the server again.
    GameSession next(Config(), *reopened.store, options);
    next.Play(300);
    ASSERT_EQ(next.GetEngine().ActiveSceneName(), "MainMenu");
    EXPECT_EQ(GameController::Instance()->CoinsCount(),
              coinsBeforeVideo + (paidBefore + s.paidAtRestart) * kVideoCoins);
    // The default makes an absent key count as nothing owed.
    EXPECT_EQ(reopened.store->GetString("giveReward", "none"), "none");
    EXPECT_EQ(next.GetEngine().DefaultAnalytics().Count("GetRewardForVideoOnStartup"),
              static_cast<std::size_t>(s.paidAtRestart));
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
}  // namespace cw
