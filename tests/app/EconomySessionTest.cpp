// A player coming back day after day, one launch of the headless game per day, on the session's
// clock: the daily ladder climbs, wraps and starts again after a missed day, and energy restores.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class EconomySessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("cw-economy-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // One launch: the script's lines, then a little more; the report of where it ended.
  Json Launch(const std::string& lines, int ticks = 60) {
    const fs::path script = dir_ / "script.txt";
    std::ofstream(script) << lines;
    // Local dates in UTC, so the days are those the script names.
    const std::string command = "TZ=UTC " + std::string(CW_CLI_PATH) + " session --profile " +
                                (dir_ / "p.db").string() + " --ticks " + std::to_string(ticks) + " --inputs " +
                                script.string() + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string out;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
    EXPECT_EQ(pclose(pipe), 0);
    return Json::parse(out, nullptr, false);
  }
  static std::string Day(int day, const char* at = "09:00:00") {
    char text[40];
    std::snprintf(text, sizeof(text), "2027-01-%02dT%sZ", day, at);
    return text;
  }
  // A launch on a day: the clock, and the gift's panel closed once the menu is up.
  Json LaunchOn(int day) {
    return Launch("{\"tick\":0,\"clock\":\"" + Day(day) + "\"}\n{\"tick\":150,\"press\":\"DailyBonusCloseButton\"}\n");
  }

  fs::path dir_;
};

TEST_F(EconomySessionTest, AWeekOfLaunchesClimbsTheLadderWrapsAndStartsAgainAfterAMissedDay) {
  // The first launch: the tutorial skipped (100 coins); the ladder waits for the next menu.
  const Json first =
      Launch("{\"tick\":200,\"press\":\"OptionsClose\"}\n{\"tick\":220,\"press\":\"SkipTutorialButton\"}\n");
  ASSERT_EQ(first["profile"]["CompleteTutorial"], "true");
  EXPECT_FALSE(first["profile"].contains("LastLaunchDay"));

  const Json recorded = LaunchOn(2);
  EXPECT_EQ(recorded["profile"]["LastLaunchDay"], "2027-01-02T00:00:00");
  EXPECT_FALSE(recorded["profile"].contains("BonusDay")) << "the first day only records the date";

  // The shipped week: coins:50, energy:5, bonus:1:2, coins:100, bonus:random:3, energy:10, hero:random.
  const struct {
    int date;
    int bonusDay;
  } days[] = {{3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5}, {8, 6}, {9, 7}, {10, 1}, {11, 2}, {13, 1}};
  Json last;
  for (const auto& d : days) {
    last = LaunchOn(d.date);
    ASSERT_TRUE(last.is_object()) << d.date;
    EXPECT_EQ(last["scene"], "MainMenu") << d.date;
    EXPECT_EQ(last["profile"]["BonusDay"], d.bonusDay) << "on 2027-01-" << d.date;
    if (d.date == 9) {
      EXPECT_EQ(last["profile"]["Hero_Knight"], 1) << "the first hero not owned";
    }
    EXPECT_EQ(last["shownPanels"].dump().find("DailyBonusPanel"), std::string::npos) << "closed";
    // The reminder for the next morning is the one daily notification scheduled.
    int reminders = 0;
    for (const Json& n : last["notifications"]["scheduled"]) {
      if (n["channel"] == "channel_id_daily_bonus") {
        ++reminders;
        EXPECT_EQ(n["fireTime"], Day(d.date + 1)) << d.date;
      }
    }
    EXPECT_EQ(reminders, 1) << d.date;
  }
  // 100 (the tutorial's) + 50 + 100 (days 1 and 4) + 50 + 50 (day 1 twice more); the energy gifts
  // on top of a full charge; the tutorial's potion, two potions and three items of one kind.
  EXPECT_EQ(last["counters"]["coins"], 350);
  EXPECT_EQ(last["counters"]["energy"], 20 + 5 + 10 + 5);
  const Json& c = last["counters"];
  EXPECT_EQ(c["potions"].get<int>() + c["antidotes"].get<int>() + c["scrolls"].get<int>() + c["torches"].get<int>(),
            1 + 2 + 3);
}

TEST_F(EconomySessionTest, TheCountdownRunsOnTheSessionClockAndEnergyRestoresBetweenLaunches) {
  Launch("{\"tick\":200,\"press\":\"OptionsClose\"}\n{\"tick\":220,\"press\":\"SkipTutorialButton\"}\n");
  // A run costs energy: the set-up panel's start, the bot playing it to its end.
  const Json played = Launch(
      "{\"tick\":100,\"press\":\"PlayButton\"}\n{\"tick\":130,\"press\":\"StartButton\"}\n"
      "{\"tick\":140,\"bot\":\"play\"}\n");
  const int spent = played["counters"]["energy"].get<int>();
  ASSERT_LT(spent, 20) << played.dump();
  // An hour after the start: the data's four steps an hour, one energy each.
  const Json later = Launch("{\"tick\":0,\"clock\":\"2027-01-01T10:01:00Z\"}\n", 200);
  ASSERT_EQ(later["scene"], "MainMenu");
  EXPECT_EQ(later["counters"]["energy"], std::min(20, spent + 4));
  bool energyNote = false;
  for (const Json& n : later["notifications"]["scheduled"])
    energyNote |= n["channel"] == "channel_id_all_energy_restored";
  EXPECT_EQ(energyNote, spent + 4 < 20);
}

}  // namespace
