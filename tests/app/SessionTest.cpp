/*
 * Runs the command line game's session command as a child process, feeds it a script of presses
 * and keys at given ticks, and checks the JSON report it prints at the end. A test writes its
 * script into the fixture's folder and names a profile there; Run joins them into a shell command
 * and brings back the exit code, the kill flag and the report. State passes from one launch to the
 * next through the profile file, so two launches on one path are a player coming back and a new
 * path is a fresh player.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// What one launch left behind. An exitCode of -1 means there was no normal exit to read: the pipe
// could not be opened, or the process waited for was ended by a signal.
struct Session {
  int exitCode = -1;
  bool killed = false;
  // Stays null when the launch printed nothing, and holds a discarded value when the output was
  // not valid JSON. The sessions are const, and const operator[] needs its key to be there, so
  // assert the exit code before reading keys.
  Json report;
};

// A temporary folder for one test's profiles and scripts.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart, and the test's name does the
    // same for tests within one process.
    dir_ = fs::temp_directory_path() / ("cw-session-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are used again, so a folder left by a run that never reached TearDown is
    // cleared: an old profile in it would turn a fresh player into a returning one.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The unnamed stream closes at the end of its statement, so the text is written out before a
  // child process is given the path. Using a name again replaces that script.
  std::string Script(const std::string& name, const std::string& lines) {
    const fs::path path = dir_ / name;
    std::ofstream(path) << lines;
    return path.string();
  }
  // Gives a path and creates nothing, so the first launch on a new name starts without a profile.
  std::string Profile(const std::string& name) const { return (dir_ / name).string(); }

  // Makes no check itself, so a test can expect a refusal or a kill as well as a success.
  static Session Run(const std::string& arguments) {
    Session s;
    const std::string command = std::string(CW_CLI_PATH) + " session " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return s;
    std::string out;
    // The pipe is read to its end before pclose, since closing it early could stop a child still
    // writing its report. A line longer than the buffer arrives in pieces, and appending joins
    // them again.
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
    const int status = pclose(pipe);
    // WEXITSTATUS has a meaning only after a normal exit. A kill seen directly leaves -1 here, one
    // passed on by the shell leaves 137, and killed is true for both.
    s.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The shell in between reports a child killed by SIGKILL as exit code 128 + 9.
    s.killed = (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) || s.exitCode == 128 + SIGKILL;
    if (!out.empty()) s.report = Json::parse(out, nullptr, false);
    return s;
  }

  fs::path dir_;
};

// A fresh player goes from the first screen through the tutorial's first run, the bot playing it.
constexpr const char* kFirstRun =
    "{\"tick\":200,\"press\":\"OptionsClose\"}\n"
    "{\"tick\":220,\"press\":\"PlayTutorialButton\"}\n"
    "{\"tick\":300,\"press\":\"Close\"}\n"
    "{\"tick\":310,\"bot\":\"play\"}\n"
    "{\"tick\":320,\"press\":\"PlayButton\"}\n";

TEST_F(SessionTest, AFreshProfileMeetsTheLanguageThenTheTutorialOfferThenItsFirstRun) {
  // No script: after 200 ticks without a press the list must be exactly the options panel, so the
  // tutorial offer is not up until that panel is closed.
  const Session offer = Run("--profile " + Profile("a.db") + " --ticks 200 --list-buttons");
  ASSERT_EQ(offer.exitCode, 0);
  EXPECT_EQ(offer.report["scene"], "MainMenu");
  EXPECT_EQ(offer.report["shownPanels"], Json::array({"OptionsPanel"}));

  // Another profile, so that this launch is a first one too: the script closes the options at tick
  // 200, which needs them to be showing.
  const Session run = Run("--profile " + Profile("b.db") + " --inputs " + Script("first.txt", kFirstRun));
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.report["scene"], "FirstScene");
  EXPECT_TRUE(run.report["lastRun"]["over"]);
  EXPECT_EQ(run.report["profile"]["FirstTutorial"], 1);
}

// Both ways through the tutorial give what it teaches with: the three stages played (the bot
// playing each, Next between them) or skipped at the offer.
TEST_F(SessionTest, TheTutorialPlayedOrSkippedGrantsItsRewardsAndLeadsToThePotionLesson) {
  // The wide gaps, such as 1510 to 4000, are time for the bot to finish a stage, because a press
  // has to come when its button is there.
  const std::string played = std::string(kFirstRun) +
                             "{\"tick\":1500,\"press\":\"NextButton\"}\n"
                             "{\"tick\":1510,\"bot\":\"play\"}\n"
                             "{\"tick\":4000,\"press\":\"NextButton\"}\n"
                             "{\"tick\":4010,\"bot\":\"play\"}\n"
                             "{\"tick\":9000,\"press\":\"MenuButton\"}\n";
  const Session p = Run("--profile " + Profile("played.db") + " --inputs " + Script("played.txt", played));
  ASSERT_EQ(p.exitCode, 0);
  EXPECT_EQ(p.report["scene"], "MainMenu");
  EXPECT_EQ(p.report["profile"]["CompleteTutorial"], "true");
  EXPECT_EQ(p.report["counters"]["coins"], 100);
  // One amount for each stage, 45 together, which is what the skipped profile below must have too.
  EXPECT_EQ(p.report["counters"]["experience"], 10 + 10 + 25);
  EXPECT_EQ(p.report["shownPanels"], Json::array({"shop1InfoPanel"})) << "the free potion is pointed out next";

  // The potion lesson: the shop, the free potion under its mask, the hints after it, then the
  // set-up panel where the potion is taken along once.
  const std::string potion = played +
                             "{\"tick\":9200,\"press\":\"Close\"}\n"
                             "{\"tick\":9210,\"press\":\"ShopButton\"}\n"
                             "{\"tick\":9300,\"press\":\"Close\"}\n"
                             "{\"tick\":9310,\"press\":\"FreePotionButton\"}\n"
                             "{\"tick\":9400,\"press\":\"Close\"}\n"
                             "{\"tick\":9480,\"press\":\"Close\"}\n"
                             "{\"tick\":9560,\"press\":\"Close\"}\n"
                             "{\"tick\":9570,\"press\":\"ShopClose\"}\n"
                             "{\"tick\":9580,\"press\":\"PlayButton\"}\n"
                             "{\"tick\":9680,\"press\":\"Close\"}\n"
                             "{\"tick\":9690,\"press\":\"UseBonus1\"}\n";
  // The profile is new, so this launch replays the whole tutorial before the lesson. With a
  // script, --ticks counts on from its last line: 9690 + 30 ends the session at about tick 9720,
  // with the set-up panel still open.
  const Session lesson =
      Run("--profile " + Profile("potion.db") + " --ticks 30 --inputs " + Script("potion.txt", potion));
  ASSERT_EQ(lesson.exitCode, 0);
  // Choosing the potion does not use it up yet: the count is still 1 while the panel is open, and
  // falls to 0 once a level is started, as the test of a run never begun shows.
  EXPECT_EQ(lesson.report["counters"]["potions"], 1);
  EXPECT_EQ(lesson.report["profile"]["SecondTutorial"], 3);
  EXPECT_EQ(lesson.report["profile"]["StartGameTutorial"], 1);
  EXPECT_EQ(lesson.report["shownPanels"], Json::array({"StartGamePanel"}));

  const Session s = Run("--profile " + Profile("skipped.db") + " --list-buttons --inputs " +
                        Script("skipped.txt",
                               "{\"tick\":200,\"press\":\"OptionsClose\"}\n"
                               "{\"tick\":220,\"press\":\"SkipTutorialButton\"}\n"));
  ASSERT_EQ(s.exitCode, 0);
  EXPECT_EQ(s.report["counters"]["potions"], 1);
  EXPECT_EQ(s.report["counters"]["coins"], 100);
  EXPECT_EQ(s.report["counters"]["experience"], 45);
  // The played lesson ends on 3 as well, so a skip stores the lesson as already done.
  EXPECT_EQ(s.report["profile"]["SecondTutorial"], 3) << "no potion lesson after a skip";
  EXPECT_EQ(s.report["shownPanels"], Json::array());
  for (const char* button : {"PlayButton", "ShopButton", "HeroesButton", "OptionsButton"}) {
    EXPECT_NE(std::find(s.report["buttons"].begin(), s.report["buttons"].end(), button), s.report["buttons"].end())
        << button;
  }
}

// Escape closes what is on top; with nothing up it asks before quitting from the menu and
// pauses a run; Enter presses what Tab moved to.
TEST_F(SessionTest, EscapeClosesTheTopPanelElseAsksToQuitOrPauses) {
  const std::string menu =
      "{\"tick\":200,\"key\":\"Escape\"}\n"  // the first launch's options
      "{\"tick\":210,\"press\":\"SkipTutorialButton\"}\n"
      "{\"tick\":220,\"key\":\"Escape\"}\n";
  const Session asked = Run("--profile " + Profile("a.db") + " --ticks 10 --inputs " + Script("a.txt", menu));
  ASSERT_EQ(asked.exitCode, 0);
  EXPECT_EQ(asked.report["shownPanels"], Json::array({"quitPanel"}));
  // Each ending replays the start on its own profile, because the options panel that the first
  // Escape closes belongs to a first launch.
  const Session stayed = Run("--profile " + Profile("b.db") + " --ticks 10 --inputs " +
                             Script("b.txt", menu + "{\"tick\":230,\"key\":\"Escape\"}\n"));
  EXPECT_EQ(stayed.report["shownPanels"], Json::array());
  const Session quit =
      Run("--profile " + Profile("c.db") + " --ticks 10 --inputs " +
          Script("c.txt", menu + "{\"tick\":230,\"key\":\"Tab\"}\n{\"tick\":231,\"key\":\"Enter\"}\n"));
  // A missing key reads as false through value(), so a session that did not quit fails this check.
  EXPECT_EQ(quit.report.value("quit", false), true)
      << "Tab goes to the question's first button, Quit; Enter presses it";

  // The first run's script cut off before its bot line, with PlayButton put back. Without the bot
  // nobody answers the run's first hint, so it is there for the Escapes at 700 and 701.
  const std::string run = std::string(kFirstRun).substr(0, std::string(kFirstRun).find("{\"tick\":310")) +
                          "{\"tick\":320,\"press\":\"PlayButton\"}\n"
                          "{\"tick\":700,\"key\":\"Escape\"}\n"   // the run's first hint
                          "{\"tick\":701,\"key\":\"Escape\"}\n";  // still locked: nothing
  const Session hint = Run("--profile " + Profile("d.db") + " --ticks 5 --inputs " + Script("d.txt", run));
  ASSERT_EQ(hint.exitCode, 0);
  EXPECT_EQ(hint.report["scene"], "FirstScene");
  EXPECT_EQ(hint.report["shownPanels"].size(), 1U) << "a hint waits while its close button is locked";
}

// The loop a player goes round: the set-up panel, a level played and won, back to the menu and
// the set-up again, with the next level open.
TEST_F(SessionTest, WinningTheFirstLevelPaysItsRewardsAndOpensTheSecond) {
  const std::string toSetUp =
      "{\"tick\":200,\"press\":\"OptionsClose\"}\n"
      "{\"tick\":220,\"press\":\"SkipTutorialButton\"}\n"
      "{\"tick\":240,\"press\":\"PlayButton\"}\n";
  const auto has = [](const Json& buttons, const char* name) {
    return std::find(buttons.begin(), buttons.end(), name) != buttons.end();
  };
  const Session before =
      Run("--profile " + Profile("a.db") + " --ticks 30 --list-buttons --inputs " + Script("a.txt", toSetUp));
  ASSERT_EQ(before.exitCode, 0);
  EXPECT_TRUE(has(before.report["buttons"], "LevelCard1"));
  EXPECT_FALSE(has(before.report["buttons"], "LevelCard2")) << "locked until level 1 has a star";

  // The bot is switched on ten ticks before the card starts the level, so it is ready when the run
  // begins. The second PlayButton opens the set-up panel again, and its cards are what the report
  // lists.
  const Session after = Run("--profile " + Profile("b.db") + " --ticks 200 --list-buttons --inputs " +
                            Script("b.txt", toSetUp + "{\"tick\":300,\"bot\":\"play\"}\n"
                                                      "{\"tick\":310,\"press\":\"LevelCard1\"}\n"
                                                      "{\"tick\":6000,\"press\":\"MenuButton\"}\n"
                                                      "{\"tick\":6100,\"press\":\"PlayButton\"}\n"));
  ASSERT_EQ(after.exitCode, 0);
  EXPECT_EQ(after.report["scene"], "MainMenu");
  EXPECT_EQ(after.report["profile"]["Level1Stars"], 3);
  // Level 1 costs 2 of the full 20; a second charge on the way back would leave 16.
  EXPECT_EQ(after.report["counters"]["energy"], 20 - 2) << "paid once";
  EXPECT_TRUE(has(after.report["buttons"], "LevelCard2"));
}

// Killed in the seconds between paying at the start and the level being built, the run never
// began: its energy and the potion it was to carry come back at the next start.
TEST_F(SessionTest, ARunPaidForButNeverBegunIsGivenBack) {
  const std::string start =
      "{\"tick\":200,\"press\":\"OptionsClose\"}\n"
      "{\"tick\":220,\"press\":\"SkipTutorialButton\"}\n"
      "{\"tick\":240,\"press\":\"PlayButton\"}\n"
      "{\"tick\":250,\"press\":\"UseBonus1\"}\n"
      "{\"tick\":310,\"press\":\"LevelCard1\"}\n";
  const std::string profile = Profile("a.db");
  // Proves that the kill below lands after the payment: this launch ends 30 ticks after the card
  // at 310, which is tick 340, the tick of the kill. Without it, a kill before paying would also
  // leave 20 energy and one potion, and the test would show nothing.
  const Session paying = Run("--profile " + Profile("b.db") + " --ticks 30 --inputs " + Script("a.txt", start));
  ASSERT_EQ(paying.exitCode, 0);
  EXPECT_EQ(paying.report["counters"]["energy"], 18) << "paid at the start";
  EXPECT_EQ(paying.report["counters"]["potions"], 0);
  const Session killed = Run("--profile " + profile + " --kill-at-tick 340 --inputs " + Script("b.txt", start));
  ASSERT_TRUE(killed.killed);
  // The same profile with no script: the refund comes from a plain start, with nothing pressed.
  const Session next = Run("--profile " + profile + " --ticks 100");
  ASSERT_EQ(next.exitCode, 0);
  EXPECT_EQ(next.report["counters"]["energy"], 20);
  EXPECT_EQ(next.report["counters"]["potions"], 1);
  EXPECT_FALSE(next.report["profile"].contains("runInProgress"));
  EXPECT_EQ(next.report["shownPanels"], Json::array()) << "nothing to continue";
}

TEST_F(SessionTest, BadScriptsAreRefusedWithTheirLine) {
  const Session s = Run("--profile " + Profile("a.db") + " --inputs " +
                        Script("bad.txt", "{\"tick\":5,\"press\":\"PlayButton\"}\n{\"tick\":2,\"key\":\"Jump\"}\n"));
  // The script's second line goes back from tick 5 to 2 and names the key Jump. A kill would give
  // -1 or 137 and a program the shell cannot find 127, so 2 stands apart from those.
  EXPECT_EQ(s.exitCode, 2);
}

// Killed anywhere in a run, the game offers the run again and, continued, ends with the same
// profile as a session that was never killed: nothing paid or earned twice, nothing lost.
TEST_F(SessionTest, ARunKilledAtAnyTickContinuesToTheSameProfile) {
  const std::string script = Script("first.txt", kFirstRun);
  // The reference, with no kill. Its start tick places the kills below, so they move along if the
  // steps before the run take longer.
  const Session whole = Run("--profile " + Profile("whole.db") + " --inputs " + script);
  ASSERT_EQ(whole.exitCode, 0);
  const auto start = whole.report["lastRun"]["startTick"].get<int>();
  // The bot goes on one tick before the button, so the continued run does not wait for a player.
  const std::string resume = Script("resume.txt",
                                    "{\"tick\":100,\"bot\":\"play\"}\n"
                                    "{\"tick\":101,\"press\":\"ResumeContinueButton\"}\n");
  // A fixed seed gives the same ticks on each run, so a failure can be repeated.
  std::mt19937 pick(7);
  for (int i = 0; i < 4; ++i) {
    // Falls between start + 2 and start + 31. With a start of 400, a pick of 65 gives 65 % 30 = 5
    // and tick 407.
    const int at = start + 2 + static_cast<int>(pick() % 30);
    const std::string profile = Profile("killed" + std::to_string(i) + ".db");
    const Session killed =
        Run("--profile " + profile + " --inputs " + script + " --kill-at-tick " + std::to_string(at));
    // A run that was over before this tick would not be killed, and the comparison would no longer
    // be about continuing.
    ASSERT_TRUE(killed.killed) << "tick " << at;
    const Session continued = Run("--profile " + profile + " --inputs " + resume);
    ASSERT_EQ(continued.exitCode, 0) << "tick " << at;
    // Compares the saved profile as a whole, so a reward given twice or a leftover key shows up
    // without being named here.
    EXPECT_EQ(continued.report["profile"], whole.report["profile"]) << "killed at tick " << at;
    EXPECT_TRUE(continued.report["lastRun"]["over"]) << "tick " << at;
  }
}

}  // namespace
