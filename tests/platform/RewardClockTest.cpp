// The time the rewards follow: the server's when known, else a device clock that may not run
// ahead of what was last used plus what the monotonic clock saw pass.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/Preferences.h"
#include "platform/RewardClock.h"

namespace cw {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

const InternetTime::TimePoint kStart = sys_days(2027y / 1 / 10) + 12h;

TEST(RewardClockTest, TheServersTimeWinsOverAnyDeviceClock) {
  MemoryPreferences prefs;
  ManualInternetTime time;
  time.SetDevice(kStart + 5h);
  time.ReadServer(kStart);
  RewardClock clock;
  EXPECT_EQ(clock.Now(time, prefs).time, kStart);
  EXPECT_TRUE(clock.Now(time, prefs).trusted);
  time.Advance(10min);
  time.SetDevice(kStart - 3h);
  EXPECT_EQ(clock.Now(time, prefs).time, kStart + 10min);
}

TEST(RewardClockTest, OfflineTheDeviceClockNeverRunsAheadOfWhatWasLastUsedAndTheMonotonicClock) {
  struct Case {
    const char* what;
    system_clock::duration deviceMoved;  // against the real time, before the first reading
    system_clock::duration passed;       // real time in this process
    system_clock::duration expected;     // against the mark of the last process
  };
  const Case cases[] = {
      {"device right", 0h, 30min, 30min},
      {"device forward", 5h, 30min, 30min},
      {"device back", -5h, 30min, -5h + 30min},
      {"device back a little", -10min, 30min, 20min},
  };
  for (const Case& c : cases) {
    MemoryPreferences prefs;
    {
      // The last process read the server at the start and used the time.
      ManualInternetTime online;
      online.ReadServer(kStart);
      RewardClock last;
      last.Now(online, prefs);
    }
    ManualInternetTime time;  // a new process, no server reading
    time.SetDevice(kStart + c.deviceMoved);
    RewardClock clock;
    clock.Now(time, prefs);
    time.Advance(c.passed);
    const RewardClock::Reading r = clock.Now(time, prefs);
    EXPECT_FALSE(r.trusted) << c.what;
    EXPECT_EQ(r.time, kStart + c.expected) << c.what;
  }
}

TEST(RewardClockTest, WithoutAnyMarkTheFirstReadingIsTheDevicesAndThenTheMonotonicClockBoundsIt) {
  MemoryPreferences prefs;
  ManualInternetTime time;
  time.SetDevice(kStart);
  RewardClock clock;
  EXPECT_EQ(clock.Now(time, prefs).time, kStart);
  time.SetDevice(kStart + 6h);  // moved forward while the game runs
  time.Advance(1min);
  EXPECT_EQ(clock.Now(time, prefs).time, kStart + 1min);
  EXPECT_EQ(ParseUtcTime(prefs.GetString(RewardClock::kMarkKey)), kStart + 1min) << "the mark follows the time used";
}

TEST(RewardClockTest, UtcTextReadsBackToTheMillisecondAndRefusesWhatIsNotOne) {
  const InternetTime::TimePoint t = kStart + 1234ms;
  EXPECT_EQ(FormatUtcMillis(t), "2027-01-10T12:00:01.234Z");
  EXPECT_EQ(ParseUtcTime(FormatUtcMillis(t)), t);
  EXPECT_EQ(ParseUtcTime("2027-01-10T12:00:01Z"), kStart + 1s) << "seconds only, as older profiles keep it";
  for (const char* bad : {"", "2027-01-10", "2027-01-10T12:00:01", "2027-02-30T12:00:00Z", "2027-01-10T25:00:00Z",
                          "2027-01-10T12:00:01.2Z", "2027-01-10T12:00:01.234Zjunk", "x027-01-10T12:00:01Z"}) {
    EXPECT_FALSE(ParseUtcTime(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace cw
