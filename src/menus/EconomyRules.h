#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/GameTypes.h"
#include "platform/Log.h"

namespace cw {

using WallTime = std::chrono::system_clock::time_point;
using WallDuration = std::chrono::milliseconds;

// The remote tuning lookup: the text of a key, or nothing (the built-in default applies).
using TuningLookup = std::function<std::optional<std::string>(std::string_view key)>;

namespace tuning {
inline constexpr const char* kEnergyForTimeMultiplier = "param_EnergyForTimeMultiplier";
inline constexpr const char* kEnergyForTimeFrequency = "param_EnergyForTimeFrequency";
inline constexpr const char* kEnergyForRewardedVideo = "param_EnergyForRewardedVideo";
}  // namespace tuning

struct EnergyTuning {
  double frequencyHours = 0.25;  // hours per restore step
  int multiplier = 1;            // energy per step
  int energyForVideo = 5;
  // One restore step, at least a millisecond.
  WallDuration Period() const;
};

// The three energy values: the remote one where it is a number in range, else the default with a
// log line (a 0 or negative frequency would divide by zero or run the restore backwards).
EnergyTuning ReadEnergyTuning(const TuningLookup& lookup, const EnergyTuning& defaults, Log& log);

// What the restore does at `now` with the charge below, at or above the cap.
struct EnergyRestore {
  int added = 0;
  WallTime anchor{};  // the anchor from now on
  bool anchorMoved = false;
  bool full = false;  // at or above the cap after it
};
// Whole steps since the anchor, never negative, never past the cap; the part of a step already
// elapsed carries over; filling the charge starts the anchor at now. An anchor more than a step
// ahead of a trusted now (written by a clock that was wrong) starts again at now; ahead of an
// untrusted one it stays, or a clock set back and then right again would be paid for the gap.
EnergyRestore ApplyEnergyRestore(int charge, int cap, WallTime anchor, WallTime now, const EnergyTuning& tuning,
                                 bool trustedNow = true);

// Time left in the step that began at `anchor`, within 0 .. one step.
WallDuration TimeToNextStep(WallTime anchor, WallTime now, const EnergyTuning& tuning);
// "mm:ss", seconds rounded up so it never shows "mm:60" and reads "00:00" only when the step is due.
std::string CountdownText(WallDuration left);
// When the charge reaches the cap: the next step after `nextStepIn`, each further one a period later.
WallTime EnergyFullAt(int charge, int cap, WallDuration nextStepIn, WallTime now, const EnergyTuning& tuning);

// Calendar days in the device's time zone.
std::chrono::sys_days LocalDay(WallTime t);
// 09:00 local time of the next calendar date (a day of a clock change is still one date on).
WallTime NextMorning(WallTime t);
// "2027-01-02T00:00:00", the local date's midnight as the profile keeps it.
std::string FormatLocalDay(std::chrono::sys_days day);
std::optional<std::chrono::sys_days> ParseLocalDay(std::string_view text);

// The day of the ladder to give today after the day `lastDay` gave `bonusDay` (1-7; anything else
// counts as 0): the next one on the calendar date that follows, else day 1; day 7 wraps to 1.
int NextBonusDay(std::chrono::sys_days lastDay, std::chrono::sys_days today, int bonusDay);

// One day's gift as the table describes it ("coins:50", "energy:5", "hero:random", "bonus:2:10").
struct DailyGift {
  enum class Type { none, coins, energy, hero, bonus };  // NOLINT: the table's names
  Type type = Type::none;
  int amount = 0;                   // coins, energy, or the count of items
  std::optional<PlayerClass> hero;  // a named hero; none: the first locked one
  int item = 0;                     // 1-4; 0: one drawn at random
  std::string problem;              // why a malformed text gives less than it says
};
DailyGift ParseDailyGift(std::string_view text);

}  // namespace cw
