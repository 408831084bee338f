// The economy's pure rules: the restore steps, the countdown, the notification times, the
// calendar of the daily ladder and the gift texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "menus/EconomyRules.h"
#include "platform/Log.h"

namespace cw {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Checks the economy rules as plain functions: time, tuning and stored values go in as arguments,
// so no engine or scene is needed. Most tests walk a table of cases and name the failing one in
// the message. The restore tests place their anchors around this fixed noon, so results do not
// depend on when they run. The calendar tests do depend on the process time zone, so their fixture
// sets one and puts the old one back.
const WallTime kNoon = sys_days(2027y / 1 / 10) + 12h;

// Takes the hours per step and the energy per step; the remaining tuning keeps its defaults.
EnergyTuning Tuning(double hours, int multiplier) {
  EnergyTuning t;
  t.frequencyHours = hours;
  t.multiplier = multiplier;
  return t;
}

// The gain is the number of whole steps times the energy per step, cut at the cap. The anchor
// moves on by the steps used, so the started step is not lost.
TEST(EnergyRestoreTest, WholeStepsSinceTheAnchorUpToTheCapKeepingThePartOfAStep) {
  struct Case {
    const char* what;
    int charge, cap;
    WallDuration sinceAnchor;
    int added;
    // A negative value means the anchor lies after now.
    WallDuration anchorBeforeNow;  // where the anchor ends, before now
    // Tells whether the charge is at or above the cap once the gain is added.
    bool full;
  };
  // In the first case 3 h 30 min holds three steps, giving 6, and the anchor ends 30 min before
  // now. In the second those 6 would make 23, so 3 are added and the anchor becomes now. A charge
  // already at the cap leaves the anchor alone.
  const Case cases[] = {
      {"3.5 steps of 2", 10, 20, 3h + 30min, 6, 30min, false},
      {"capped: the anchor restarts now", 17, 20, 3h + 30min, 3, 0h, true},
      {"not yet a step", 10, 20, 24min, 0, 24min, false},
      {"exactly one step", 10, 20, 1h, 2, 0h, false},
      {"above the cap: nothing", 25, 20, 10h, 0, 10h, true},
      {"at the cap: nothing", 20, 20, 10h, 0, 10h, true},
      {"clock a little behind the anchor: nothing taken", 10, 20, -30min, 0, -30min, false},
      {"anchor more than a step ahead: starts again now", 10, 20, -3h, 0, 0h, false},
  };
  for (const Case& c : cases) {
    // Subtracting a negative duration puts the anchor ahead of the clock.
    const EnergyRestore r = ApplyEnergyRestore(c.charge, c.cap, kNoon - c.sinceAnchor, kNoon, Tuning(1.0, 2));
    EXPECT_EQ(r.added, c.added) << c.what;
    EXPECT_EQ(r.full, c.full) << c.what;
    EXPECT_EQ(r.anchor, kNoon - c.anchorBeforeNow) << c.what;
  }
}

TEST(EnergyRestoreTest, AnAnchorLessThanAStepAheadWaitsWithoutTakingEnergy) {
  const EnergyRestore r = ApplyEnergyRestore(10, 20, kNoon + 20min, kNoon, Tuning(1.0, 2));
  EXPECT_EQ(r.added, 0);
  EXPECT_FALSE(r.anchorMoved);
  // The plain difference would be 1 h 20 min, so the countdown is cut to one step.
  EXPECT_EQ(TimeToNextStep(kNoon + 20min, kNoon, Tuning(1.0, 2)), 1h) << "never more than one step";
  // Far ahead of a clock that cannot be trusted, the anchor stays where it is.
  const EnergyRestore offline = ApplyEnergyRestore(10, 20, kNoon + 3h, kNoon, Tuning(1.0, 2), false);
  // The table above moves an anchor 3 h ahead back to now. Passing false as the last argument
  // turns that off, since the clock may be the wrong one of the two.
  EXPECT_FALSE(offline.anchorMoved);
  EXPECT_EQ(offline.anchor, kNoon + 3h);
}

TEST(EnergyRestoreTest, CountdownTextRoundsUpAndNeverShowsSixtySeconds) {
  // Rounding is up to the whole second before splitting, so 59.001 s becomes 60 s and reads 01:00.
  // Minutes are not carried into hours, and a negative time reads as zero.
  const std::pair<WallDuration, const char*> cases[] = {
      {duration_cast<WallDuration>(30min - 10.25min), "19:45"},
      {20min, "20:00"},  // an exact minute: not "19:60"
      {59s + 1ms, "01:00"},
      {1ms, "00:01"},
      {0ms, "00:00"},
      {-5s, "00:00"},
      {125min, "125:00"},
  };
  for (const auto& [left, text] : cases) EXPECT_EQ(CountdownText(left), text) << left.count();
  // A step of half an hour with 10 min 15 s gone leaves 19 min 45 s.
  EXPECT_EQ(CountdownText(TimeToNextStep(kNoon - duration_cast<WallDuration>(10.25min), kNoon, Tuning(0.5, 1))),
            "19:45");
}

TEST(EnergyRestoreTest, EnergyFullCountsTheStepsStillNeeded) {
  // Five missing at 2 per step need three steps: the first in 15 min, then two full hours.
  EXPECT_EQ(EnergyFullAt(15, 20, 15min, kNoon, Tuning(1.0, 2)), kNoon + 2h + 15min) << "3 steps";
  EXPECT_EQ(EnergyFullAt(19, 20, 15min, kNoon, Tuning(1.0, 2)), kNoon + 15min) << "1 step";
  // One step of 5 fills the gap, so the remaining time of the current step is the whole answer.
  EXPECT_EQ(EnergyFullAt(15, 20, 2h, kNoon, Tuning(2.0, 5)), kNoon + 2h) << "a run's start on a full charge";
}

TEST(EnergyTuningTest, RemoteValuesOutOfRangeOrNotNumbersFallBackToTheDefaultsWithALogLine) {
  struct Case {
    const char* frequency;
    const char* multiplier;
    double hours;
    int perStep;
    int warnings;
  };
  // A rejected value is replaced by the default, not moved to the nearest limit: a frequency of
  // 1e9 gives 0.25 h. The multiplier has to be a plain whole number, so 2x and 1e3 are both
  // refused.
  const Case cases[] = {
      {"1.5", "3", 1.5, 3, 0},    {"0", "0", 0.25, 1, 2},  {"-1", "-4", 0.25, 1, 2},        {"abc", "2x", 0.25, 1, 2},
      {"nan", "1e3", 0.25, 1, 2}, {"inf", "", 0.25, 1, 1}, {"1e9", "99999999", 0.25, 1, 2},
  };
  for (const Case& c : cases) {
    // A fresh log per case keeps the warning count from adding up over the table.
    Log log;
    log.SetStderrLevel(LogLevel::Error);
    // Other keys have no remote value, which is why the energy for a video stays at its default of
    // 5.
    const TuningLookup remote = [&](std::string_view key) -> std::optional<std::string> {
      if (key == tuning::kEnergyForTimeFrequency) return c.frequency;
      if (key == tuning::kEnergyForTimeMultiplier) return c.multiplier;
      return std::nullopt;
    };
    const EnergyTuning t = ReadEnergyTuning(remote, EnergyTuning{}, log);
    EXPECT_DOUBLE_EQ(t.frequencyHours, c.hours) << c.frequency;
    EXPECT_EQ(t.multiplier, c.perStep) << c.multiplier;
    EXPECT_EQ(t.energyForVideo, 5);
    EXPECT_EQ(log.Count("is not usable"), static_cast<std::size_t>(c.warnings)) << c.frequency << " / " << c.multiplier;
  }
}

// Local dates in a zone with clock changes (Berlin: 28 March 2027 and 31 October 2027).
class LocalCalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    saved_ = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library read the changed variable.
    tzset();
  }
  // The zone belongs to the whole process, so leaving Berlin set would change the tests that run
  // later.
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // A Berlin wall-clock time: UTC+1 in winter, UTC+2 in summer.
  static WallTime Berlin(sys_days day, hours h, minutes m, bool summer) { return day + h + m - (summer ? 2h : 1h); }
  // Empty when the variable was not set at all, in which case it is removed again.
  std::optional<std::string> saved_;
};

TEST_F(LocalCalendarTest, TheNextMorningIsNineOnTheNextDateAcrossClockChanges) {
  struct Case {
    const char* what;
    WallTime now;
    WallTime fires;
  };
  // The reminder falls on the next date even just after midnight. Across a clock change it stays
  // at nine on the wall: 07:00 UTC on 28 March, 08:00 UTC on 1 November.
  const Case cases[] = {
      {"23:50", Berlin(sys_days(2027y / 1 / 10), 23h, 50min, false), Berlin(sys_days(2027y / 1 / 11), 9h, 0min, false)},
      {"00:10, about 33 h on", Berlin(sys_days(2027y / 1 / 10), 0h, 10min, false),
       Berlin(sys_days(2027y / 1 / 11), 9h, 0min, false)},
      {"the night the clocks go forward", Berlin(sys_days(2027y / 3 / 27), 22h, 0min, false),
       Berlin(sys_days(2027y / 3 / 28), 9h, 0min, true)},
      {"the day the clocks go back", Berlin(sys_days(2027y / 10 / 31), 0h, 30min, true),
       Berlin(sys_days(2027y / 11 / 1), 9h, 0min, false)},
  };
  for (const Case& c : cases) EXPECT_EQ(NextMorning(c.now), c.fires) << c.what;
  // From 00:10 it is 23 h 50 min to midnight and nine hours more.
  EXPECT_EQ(NextMorning(Berlin(sys_days(2027y / 1 / 10), 0h, 10min, false)) -
                Berlin(sys_days(2027y / 1 / 10), 0h, 10min, false),
            32h + 50min);
}

TEST_F(LocalCalendarTest, TheLocalDayIsTheDateOnTheLocalClock) {
  // 23:30 UTC on 27 March is already the 28th in Berlin; 00:30 Berlin on the 28th is the 27th in UTC.
  EXPECT_EQ(LocalDay(sys_days(2027y / 3 / 27) + 23h + 30min), sys_days(2027y / 3 / 28));
  // Half past midnight in winter time is 23:30 UTC on the 27th, so a UTC date would be one day
  // short.
  EXPECT_EQ(LocalDay(Berlin(sys_days(2027y / 3 / 28), 0h, 30min, false)), sys_days(2027y / 3 / 28));
  // The day after the clocks went forward is 23 hours long and still exactly one date on.
  EXPECT_EQ(NextBonusDay(LocalDay(Berlin(sys_days(2027y / 3 / 28), 0h, 5min, false)),
                         LocalDay(Berlin(sys_days(2027y / 3 / 28), 23h, 55min, true) + 1h), 3),
            4);
}

TEST(DailyLadderTest, ConsecutiveDatesClimbAMissedOneOrAFutureOneStartsAgain) {
  const sys_days today = sys_days(2027y / 1 / 10);
  struct Case {
    sys_days last;
    int bonusDay;
    int given;
  };
  // Only the date before today climbs, and only from a position inside the ladder: 6 gives 7,
  // while 7, 0, 42 and -3 all give 1.
  const Case cases[] = {
      {today - days(1), 3, 4}, {today - days(2), 3, 1},  {today - days(1), 7, 1},  {today - days(1), 0, 1},
      {today + days(1), 3, 1}, {today - days(1), 42, 1}, {today - days(1), -3, 1}, {today - days(1), 6, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextBonusDay(c.last, today, c.bonusDay), c.given) << c.bonusDay << " " << (today - c.last).count();
  }
  // Across a month and a year end.
  EXPECT_EQ(NextBonusDay(sys_days(2026y / 12 / 31), sys_days(2027y / 1 / 1), 2), 3);
  // Two dates lie between the two days here, so the ladder starts again.
  EXPECT_EQ(NextBonusDay(sys_days(2028y / 2 / 28), sys_days(2028y / 3 / 1), 2), 1) << "2028 has a 29 February";
}

TEST(DailyLadderTest, TheStoredDayReadsBackAndGarbageDoesNot) {
  const sys_days day = sys_days(2027y / 3 / 28);
  EXPECT_EQ(ParseLocalDay(FormatLocalDay(day)), day);
  EXPECT_EQ(ParseLocalDay("2027-03-28"), day);
  // Impossible dates such as month 13 or 30 February are refused, and so are other separators and
  // trailing characters.
  for (const char* bad : {"", "yesterday", "2027-13-01T00:00:00", "2027-02-30", "2027/03/28", "2027-03-28X"}) {
    EXPECT_FALSE(ParseLocalDay(bad).has_value()) << bad;
  }
}

TEST(DailyGiftTest, GiftTextsAsTheTableWritesThem) {
  using T = DailyGift::Type;
  struct Case {
    const char* text;
    T type;
    int amount;
    // Zero means the kind is drawn at random when the gift is given.
    int item;
    // Empty means the first hero not yet owned.
    std::optional<PlayerClass> hero;
    bool problem;
  };
  // An item without an amount gets 5. A bad amount keeps the type with an amount of 0, while an
  // unknown kind or a missing value leaves no type; both report a problem.
  const Case cases[] = {
      {"coins:150", T::coins, 150, 0, {}, false},
      {"energy:5", T::energy, 5, 0, {}, false},
      {"bonus:3", T::bonus, 5, 3, {}, false},
      {"bonus:2:10", T::bonus, 10, 2, {}, false},
      {"bonus:random:2", T::bonus, 2, 0, {}, false},
      {"bonus:7", T::bonus, 5, 0, {}, false},  // any other value is a random kind
      {"hero:mage", T::hero, 0, 0, PlayerClass::Mage, false},
      {"hero:Mage", T::hero, 0, 0, {}, false},  // exact case: the first hero not owned
      {"hero:random", T::hero, 0, 0, {}, false},
      {"coins:-50", T::coins, 0, 0, {}, true},  // a gift never takes
      {"coins:lots", T::coins, 0, 0, {}, true},
      {"gems:5", T::none, 0, 0, {}, true},
      {"coins", T::none, 0, 0, {}, true},
  };
  for (const Case& c : cases) {
    const DailyGift g = ParseDailyGift(c.text);
    EXPECT_EQ(g.type, c.type) << c.text;
    EXPECT_EQ(g.amount, c.amount) << c.text;
    EXPECT_EQ(g.item, c.item) << c.text;
    EXPECT_EQ(g.hero, c.hero) << c.text;
    EXPECT_EQ(!g.problem.empty(), c.problem) << c.text;
  }
}

}  // namespace
}  // namespace cw
