/*
 * Turns stored text, tuning values and clock times into energy restores, countdowns, bonus days
 * and gifts. No state is kept here: callers pass in the charge, anchor or last day and store what
 * comes back, above all the anchor in EnergyRestore. ReadEnergyTuning yields the EnergyTuning
 * whose Period sets the step for the restore, the countdown and the full-charge time. The calendar
 * functions go through the device's time zone, and NextBonusDay compares the days they produce.
 */
#include "menus/EconomyRules.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/TextFile.h"

namespace cw {

namespace {

using namespace std::chrono;

// A step longer than a year is no restore at all; such a value is a typing slip.
constexpr double kMaxFrequencyHours = 24.0 * 366.0;
constexpr long kMaxAmount = 1000000;

// The whole text has to be a number: "0.25" passes, "0.25h" leaves end on the h and is refused.
// strtod also accepts "inf" and "nan", hence the isfinite test.
std::optional<double> ParseReal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The view need not end in a null character, which strtol relies on, so it is copied first.
// Negative numbers pass; each caller checks its own range.
std::optional<long> ParseWhole(std::string_view text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || end == s.c_str() || *end != '\0') return std::nullopt;
  return v;
}

}  // namespace

// 0.25 hours gives 900000 ms. The floor of 1 ms keeps the division in ApplyEnergyRestore from
// dividing by zero.
WallDuration EnergyTuning::Period() const {
  const double ms = frequencyHours * 3600000.0;
  return WallDuration(std::max<long long>(1, std::llround(ms)));
}

// Each value is judged alone, so one bad entry leaves the other two remote values in force.
EnergyTuning ReadEnergyTuning(const TuningLookup& lookup, const EnergyTuning& defaults, Log& log) {
  EnergyTuning out = defaults;
  auto remote = [&](const char* key) -> std::optional<std::string> {
    if (!lookup) return std::nullopt;
    auto value = lookup(key);
    if (value && value->empty()) return std::nullopt;  // an empty value means none was set
    return value;
  };
  auto refuse = [&](const char* key, const std::string& value, const std::string& fallback) {
    log.Warning(std::string("tuning: ") + key + " = \"" + value + "\" is not usable; the default " + fallback +
                " applies");
  };
  if (auto text = remote(tuning::kEnergyForTimeFrequency)) {
    const auto v = ParseReal(*text);
    if (v && *v > 0.0 && *v <= kMaxFrequencyHours) {
      out.frequencyHours = *v;
    } else {
      refuse(tuning::kEnergyForTimeFrequency, *text, std::to_string(defaults.frequencyHours));
    }
  }
  auto whole = [&](const char* key, int& field, int fallback) {
    if (auto text = remote(key)) {
      const auto v = ParseWhole(*text);
      if (v && *v > 0 && *v <= kMaxAmount) {
        field = static_cast<int>(*v);
      } else {
        refuse(key, *text, std::to_string(fallback));
      }
    }
  };
  whole(tuning::kEnergyForTimeMultiplier, out.multiplier, defaults.multiplier);
  whole(tuning::kEnergyForRewardedVideo, out.energyForVideo, defaults.energyForVideo);
  return out;
}

EnergyRestore ApplyEnergyRestore(int charge, int cap, WallTime anchor, WallTime now, const EnergyTuning& tuning,
                                 bool trustedNow) {
  EnergyRestore r;
  r.anchor = anchor;
  // A full charge leaves the anchor as it was; time spent at the cap earns nothing here.
  if (charge >= cap) {
    r.full = true;
    return r;
  }
  const WallDuration period = tuning.Period();
  const auto elapsed = duration_cast<WallDuration>(now - anchor);
  if (elapsed < -period && trustedNow) {
    r.anchor = now;
    r.anchorMoved = true;
    return r;
  }
  if (elapsed < period) return r;  // also a clock behind the anchor: nothing, and nothing taken
  // With charge 3, cap 10, a 15-minute period, multiplier 1 and 40 minutes elapsed, steps is 2 and
  // gain 2. The anchor moves 30 minutes, so the remaining 10 count towards the next step.
  const long long steps = elapsed / period;
  const long long room = static_cast<long long>(cap) - charge;
  const long long gain = std::min(room, steps * static_cast<long long>(std::max(tuning.multiplier, 1)));
  r.added = static_cast<int>(gain);
  r.anchorMoved = true;
  if (gain < room) {
    r.anchor = anchor + duration_cast<WallTime::duration>(period * steps);
  } else {
    r.anchor = now;
    r.full = true;
  }
  return r;
}

// An anchor ahead of now makes elapsed negative; the clamp then shows one full period rather than
// more.
WallDuration TimeToNextStep(WallTime anchor, WallTime now, const EnergyTuning& tuning) {
  const WallDuration period = tuning.Period();
  const auto elapsed = duration_cast<WallDuration>(now - anchor);
  return std::clamp(period - elapsed, WallDuration::zero(), period);
}

std::string CountdownText(WallDuration left) {
  const long long ms = std::max<long long>(0, left.count());
  // 59001 ms rounds up to 60 seconds and reads "01:00". Minutes are not folded into hours, so 90
  // minutes reads "90:00".
  const long long secondsLeft = (ms + 999) / 1000;
  char text[32];
  std::snprintf(text, sizeof(text), "%02lld:%02lld", secondsLeft / 60, secondsLeft % 60);
  return text;
}

WallTime EnergyFullAt(int charge, int cap, WallDuration nextStepIn, WallTime now, const EnergyTuning& tuning) {
  const long long need = std::max(0LL, static_cast<long long>(cap) - charge);
  const long long mult = std::max(tuning.multiplier, 1);
  // Rounds up: a need of 7 at 3 per step takes 3 steps, the first after nextStepIn and two more
  // periods. A charge already full still counts one step.
  const long long steps = std::max(1LL, (need + mult - 1) / mult);
  return now + duration_cast<WallTime::duration>(nextStepIn + tuning.Period() * (steps - 1));
}

// The local date is kept as a plain day count, so neighbouring dates differ by exactly one even
// when a clock change makes the day 23 or 25 hours long.
sys_days LocalDay(WallTime t) {
  const std::time_t seconds = system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  return sys_days(year_month_day{year(tm.tm_year + 1900), month(static_cast<unsigned>(tm.tm_mon + 1)),
                                 day(static_cast<unsigned>(tm.tm_mday))});
}

WallTime NextMorning(WallTime t) {
  const std::time_t seconds = system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  // The next date's 09:00 as the local clock reads it, whatever the day's length.
  tm.tm_mday += 1;
  tm.tm_hour = 9;
  tm.tm_min = 0;
  tm.tm_sec = 0;
  // mktime works out daylight saving for the new date; keeping today's flag could shift the result
  // by an hour. It also carries the day over, so 31 January plus one becomes 1 February.
  tm.tm_isdst = -1;
  return system_clock::from_time_t(std::mktime(&tm));
}

std::string FormatLocalDay(sys_days d) {
  const year_month_day date(d);
  char text[32];
  std::snprintf(text, sizeof(text), "%04d-%02u-%02uT00:00:00", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// Only the date part is read; what follows the T is ignored. Month and day are checked for at
// least 1 before the unsigned casts, and ok() then refuses dates such as 30 February.
std::optional<sys_days> ParseLocalDay(std::string_view text) {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  if (text.size() > 10 && text[10] != 'T') return std::nullopt;
  const auto y = ParseWhole(text.substr(0, 4));
  const auto m = ParseWhole(text.substr(5, 2));
  const auto d = ParseWhole(text.substr(8, 2));
  if (!y || !m || !d || *m < 1 || *d < 1) return std::nullopt;
  const year_month_day date{year(static_cast<int>(*y)), month(static_cast<unsigned>(*m)),
                            day(static_cast<unsigned>(*d))};
  if (!date.ok()) return std::nullopt;
  return sys_days(date);
}

// The same date also gives 1, so the result alone does not tell whether a gift is due. On the
// following date 3 gives 4, 7 gives 1, and an out-of-range 9 counts as 0 and gives 1.
int NextBonusDay(sys_days lastDay, sys_days today, int bonusDay) {
  if (lastDay + days(1) != today) return 1;
  const int given = bonusDay >= 1 && bonusDay <= 7 ? bonusDay : 0;
  return given == 7 ? 1 : given + 1;
}

// A bad amount keeps the type but leaves 0 and sets problem: "coins:abc" is a coins gift of 0.
DailyGift ParseDailyGift(std::string_view text) {
  DailyGift gift;
  const std::vector<std::string_view> f = SplitOn(text, ':');
  if (f.size() < 2) {
    gift.problem = "needs a type and a value";
    return gift;
  }
  auto amount = [&](std::string_view value) {
    const auto v = ParseWhole(value);
    if (v && *v >= 0 && *v <= kMaxAmount) return static_cast<int>(*v);
    gift.problem = "\"" + std::string(value) + "\" is not an amount";
    return 0;
  };
  if (f[0] == "coins" || f[0] == "energy") {
    gift.type = f[0] == "coins" ? DailyGift::Type::coins : DailyGift::Type::energy;
    gift.amount = amount(f[1]);
  } else if (f[0] == "hero") {
    gift.type = DailyGift::Type::hero;
    const std::pair<std::string_view, PlayerClass> named[] = {{"mage", PlayerClass::Mage},
                                                              {"ranger", PlayerClass::Ranger},
                                                              {"barbarian", PlayerClass::Barbarian},
                                                              {"knight", PlayerClass::Knight},
                                                              {"thief", PlayerClass::Thief}};
    // A name not in the table, "random" included, leaves hero empty without setting problem.
    for (const auto& [name, hero] : named) {
      if (f[1] == name) gift.hero = hero;
    }
  } else if (f[0] == "bonus") {
    gift.type = DailyGift::Type::bonus;
    if (f[1].size() == 1 && f[1][0] >= '1' && f[1][0] <= '4') gift.item = f[1][0] - '0';
    // "bonus:2" gives 5 of item 2, "bonus:2:10" gives 10. An item outside 1-4 stays 0.
    gift.amount = f.size() >= 3 ? amount(f[2]) : 5;
  } else {
    gift.problem = "\"" + std::string(f[0]) + "\" is no kind of gift";
  }
  return gift;
}

}  // namespace cw
