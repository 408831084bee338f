/*
 * Forks a child that plays a scripted run over a SQLite profile until a signal kills it, then
 * opens the same profile and journal in the parent and continues the run. The two processes meet
 * in the files of one temporary directory, so the parent reads what had reached the disk when the
 * child died. The child's wait status tells whether the kill came or the child left by an exit
 * code.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "online/LeaderboardLogin.h"
#include "online/ServerAnalytics.h"
#include "platform/store/SqlitePreferences.h"
#include "sim/GameSession.h"
#include "sim/RunJournal.h"
#include "turns/SceneController.h"

namespace cw {
namespace {

// A run continued after a kill puts back the profile as the run found it; the online layer's keys
// are not the run's: an event queued during the run, the install's secret, stay as they are, and
// the journal beside the profile never holds the secret.
TEST(ContinuedRunTest, AContinuedRunLeavesTheOnlineKeysAsTheyAre) {
  static const GameConfig config = *LoadGameConfig(DefaultDataDir()).config;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("cw-continue-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "profile.db").string();
  GameSession::Options options;
  options.journalPath = RunJournalPath(path);
  const std::string secret(64, 'c');
  // Forked before the parent opens the store: a SQLite connection must not be carried across a
  // fork, so each process opens its own.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Log log;
    auto opened = SqlitePreferences::Open(path, log);
    opened.store->SetString(LeaderboardLogin::kInstallSecretKey, secret);
    GameSession::Options killing = options;
    // Must lie after the loop that stops at tick 500 and the event logged there; the later loop
    // reaches it after about 60 of its 1000 ticks.
    killing.killAtTick = 560;
    GameSession killed(config, *opened.store, killing);
    ServerAnalytics analytics(*opened.store, killed.GetEngine().log);
    killed.GetEngine().SetAnalytics(&analytics);
    auto lines = ParseSessionScript(
        "{\"tick\":200,\"press\":\"OptionsClose\"}\n{\"tick\":220,\"press\":\"SkipTutorialButton\"}\n"
        "{\"tick\":240,\"press\":\"PlayButton\"}\n{\"tick\":300,\"bot\":\"play\"}\n"
        "{\"tick\":310,\"press\":\"LevelCard1\"}\n");
    for (SessionLine& line : *lines.value) killed.Schedule(std::move(line));
    while (killed.GetEngine().TickCount() < 500) killed.Tick();  // the run is under way
    // _exit skips the exit handlers and test teardown copied from the parent; 3 means the level
    // was not reached, 4 that the kill did not come.
    if (killed.GetEngine().ActiveSceneName() != "FirstScene") _exit(3);
    analytics.LogEvent("QueuedDuringTheRun");
    for (int i = 0; i < 1000; ++i) killed.Tick();  // killed at tick 560
    _exit(4);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  std::stringstream journal;
  journal << std::ifstream(options.journalPath).rdbuf();
  EXPECT_EQ(journal.str().find(secret), std::string::npos) << "the secret is not copied beside the profile";

  Log log;
  auto reopened = SqlitePreferences::Open(path, log);
  ASSERT_TRUE(reopened.store);
  MapPreferences& profile = *reopened.store;
  GameSession next(config, profile, options);
  ServerAnalytics analytics(profile, next.GetEngine().log);
  ASSERT_NE(next.GetEngine().interruptedRun, nullptr);
  ASSERT_TRUE(next.GetEngine().interruptedRun->Waiting());
  next.GetEngine().interruptedRun->Continue();
  next.Play(120);
  EXPECT_EQ(next.GetEngine().ActiveSceneName(), "FirstScene");
  const auto queued = analytics.Queued();
  // Exactly one: zero would mean that continuing put the older profile back over the event, two
  // that it was queued again.
  EXPECT_EQ(std::count_if(queued.begin(), queued.end(),
                          [](const std::string& e) { return e.find("QueuedDuringTheRun") != std::string::npos; }),
            1);
  EXPECT_EQ(profile.GetString(LeaderboardLogin::kInstallSecretKey), secret);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cw
