// The desktop's schedule of local notifications, kept in a file: shown at their time while the
// game runs, gathered into one message when they fell due while it was closed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Notifications.h"

namespace cw {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// The tests pass every time to Update and Send as an offset from this fixed moment, so none of
// them waits for or depends on the real clock.
const system_clock::time_point kStart = sys_days(2027y / 1 / 10) + 12h;

struct Shown {
  std::string title, text, icon;
};

// Gives each test its own file and collects what was shown. Calling Open again over the same path
// plays the part of a restart.
class NotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run side by side from sharing a file.
    path_ = (std::filesystem::temp_directory_path() / ("cw-notes-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
    std::filesystem::remove(path_);
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // A run of the game: a fresh schedule over the same file.
  ScheduledNotifications Open() {
    // The callback writes into the fixture through this, so a schedule must not outlive its test.
    return ScheduledNotifications(
        path_,
        [this](const std::string& t, const std::string& x, const std::string& i) {
          shown.push_back({t, x, i});
        },
        [] { return std::string("While you were away"); });
  }
  static Notification At(system_clock::time_point when, const std::string& title) {
    return {title, title + " text", when, "energy_icon"};
  }

  std::string path_;
  std::vector<Shown> shown;
};

TEST_F(NotificationsTest, WhileTheGameRunsEachIsShownAtItsTimeOnceAndCancelledOnesNever) {
  ScheduledNotifications n = Open();
  n.RegisterChannel({"a", "A", NotificationImportance::high, "d"});
  // The first Update stands for the start of the game, where overdue notifications are gathered
  // into one message. Making it before anything is sent lets the later ones be shown singly.
  n.Update(kStart);  // the start: nothing was missed
  const int energy = n.Send(At(kStart + 1h, "energy"), "a");
  const int daily = n.Send(At(kStart + 2h, "daily"), "a");
  const int gone = n.Send(At(kStart + 30min, "gone"), "a");
  n.Cancel(gone);
  EXPECT_FALSE(n.IsScheduled(gone));
  n.Update(kStart + 59min);
  EXPECT_TRUE(shown.empty());
  // Exactly on time already counts as due; a minute earlier nothing was shown.
  n.Update(kStart + 1h);
  ASSERT_EQ(shown.size(), 1U);
  EXPECT_EQ(shown[0].title, "energy");
  EXPECT_FALSE(n.IsScheduled(energy));
  EXPECT_TRUE(n.IsScheduled(daily));
  n.Update(kStart + 3h);
  // The second late Update shows nothing more, because a shown notification has left the schedule.
  n.Update(kStart + 4h);
  ASSERT_EQ(shown.size(), 2U);
  EXPECT_EQ(shown[1].title, "daily");
}

TEST_F(NotificationsTest, WhatFellDueWhileClosedComesAsOneMessageAtTheNextStart) {
  int keep = 0;
  {
    ScheduledNotifications n = Open();
    n.Update(kStart);
    // Sent before the one that is due an hour earlier, so the message has to be ordered by due
    // time and not by the order of sending.
    n.Send(At(kStart + 2h, "daily"), "b");
    n.Send(At(kStart + 1h, "energy\tfull\nnow"), "a");  // texts with tabs and line ends survive the file
    keep = n.Send(At(kStart + 30h, "later"), "b");
  }
  ScheduledNotifications next = Open();
  EXPECT_TRUE(next.IsScheduled(keep));
  // After five hours the ones due at 1h and 2h are overdue, while the one due at 30h must stay
  // scheduled.
  next.Update(kStart + 5h);
  ASSERT_EQ(shown.size(), 1U);
  EXPECT_EQ(shown[0].title, "While you were away");
  EXPECT_EQ(shown[0].text, "energy\tfull\nnow: energy\tfull\nnow text\ndaily: daily text") << "oldest first";
  // The ones told are gone from the file; the one still to come stays, and new ones get new numbers.
  ScheduledNotifications third = Open();
  EXPECT_TRUE(third.IsScheduled(keep));
  const int fresh = third.Send(At(kStart + 40h, "new"), "a");
  EXPECT_GT(fresh, keep);
  // Cancelling empties the schedule but must keep the counter in the file, so that the next run
  // does not hand out an old number again.
  third.CancelAll();
  ScheduledNotifications fourth = Open();
  EXPECT_FALSE(fourth.IsScheduled(keep));
  EXPECT_GT(fourth.Send(At(kStart + 50h, "newer"), "a"), fresh) << "a number the profile kept never comes back";
}

TEST_F(NotificationsTest, AFileWithBrokenLinesKeepsTheGoodOnesAndSaysSo) {
  {
    std::ofstream out(path_);
    // The counter line sets the next number to 9, although the highest number in use is 3.
    out << "next\t9\n"
        << "3\t" << duration_cast<milliseconds>((kStart + 1h).time_since_epoch()).count()
        << "\ta\tenergy\tfull\tenergy_icon\n"
        << "garbage\n"
        << "4\tnot-a-time\ta\tx\ty\tz\n";
  }
  ScheduledNotifications n = Open();
  EXPECT_TRUE(n.IsScheduled(3));
  EXPECT_FALSE(n.IsScheduled(4));
  // The two are the line without fields and the one whose time is not a number; the counter line
  // is not among them.
  EXPECT_NE(n.LastError().find("2 unreadable lines"), std::string::npos) << n.LastError();
  EXPECT_EQ(n.Send(At(kStart, "x"), "a"), 9);
}

TEST_F(NotificationsTest, AFileThatCannotBeWrittenIsReportedAndTheScheduleStillWorks) {
  // Nothing can be created under this path, so saving fails while the schedule in memory must go
  // on. There is no callback for the gathered title, and the notification falls due after the
  // first Update.
  ScheduledNotifications n(
      "/proc/cw-no-such-dir/notes",
      [this](const std::string& t, const std::string& x, const std::string& i) {
        shown.push_back({t, x, i});
      },
      nullptr);
  n.Update(kStart);
  const int id = n.Send(At(kStart + 1min, "x"), "a");
  EXPECT_TRUE(n.IsScheduled(id));
  EXPECT_FALSE(n.LastError().empty());
  n.Update(kStart + 2min);
  EXPECT_EQ(shown.size(), 1U);
}

}  // namespace
}  // namespace cw
