/*
 * Converts times to and from UTC text and picks the time that rewards are counted by. Now takes
 * the server's time when there is one, and otherwise the device clock capped by a base plus the
 * monotonic time passed since. The base lives in memory only, while the mark is also kept in the
 * preferences and starts the cap in the next process.
 */
#include "platform/RewardClock.h"

#include <cstdio>

namespace cw {

namespace {

using namespace std::chrono;

// The mark is written when it moves on by this much: a countdown reads the clock twice a second.
constexpr auto kMarkStep = minutes(1);

}  // namespace

std::string FormatUtcMillis(InternetTime::TimePoint t) {
  // floor rounds to the earlier unit even before 1970, so the time of day cannot be negative: 1 ms
  // before the epoch gives 23:59:59.999 on 1969-12-31.
  const auto ms = floor<milliseconds>(t);
  const auto day = floor<days>(ms);
  const year_month_day date(day);
  const hh_mm_ss<milliseconds> clock(ms - day);
  char text[40];
  std::snprintf(text, sizeof(text), "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return text;
}

std::optional<InternetTime::TimePoint> ParseUtcTime(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS[.fff]Z, digits where digits belong.
  auto digits = [&](std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  // The length test must come first, as it makes the fixed positions below valid to read.
  if (text.size() < 20 || !digits(0, 4, y) || text[4] != '-' || !digits(5, 2, mo) || text[7] != '-' ||
      !digits(8, 2, d) || text[10] != 'T' || !digits(11, 2, h) || text[13] != ':' || !digits(14, 2, mi) ||
      text[16] != ':' || !digits(17, 2, s)) {
    return std::nullopt;
  }
  // `end` is where the Z must stand: 19 without a fraction, 23 with one. A fraction of other than
  // three digits fails the length check.
  std::size_t end = 19;
  if (text.size() == 24 && text[19] == '.') {
    if (!digits(20, 3, ms)) return std::nullopt;
    end = 23;
  }
  if (end + 1 != text.size() || text[end] != 'Z') return std::nullopt;
  const year_month_day date{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
  // date.ok() refuses days such as 30 February before the conversion to sys_days; a leap second,
  // 60, is refused as well.
  if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return InternetTime::TimePoint(sys_days(date) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms));
}

RewardClock::Reading RewardClock::Now(const InternetTime& time, Preferences& prefs) {
  const InternetTime::Monotonic mono = time.MonotonicNow();
  // The first call always leaves mark_ set, so later changes to the stored text by other code go
  // unseen.
  if (!mark_) mark_ = ParseUtcTime(prefs.GetString(kMarkKey));
  Reading reading;
  if (const auto trusted = time.TrustedNow()) {
    reading = {*trusted, true};
    // Each trusted reading restarts the count, so a later untrusted one is capped from here.
    base_ = Base{*trusted, mono};
  } else {
    const InternetTime::TimePoint device = time.DeviceNow();
    // Counted on from the last trusted reading, else from what the rewards last used.
    if (!base_) base_ = Base{mark_ ? *mark_ : device, mono};
    const auto watched = mono > base_->second ? mono - base_->second : InternetTime::Monotonic::zero();
    const InternetTime::TimePoint bound = base_->first + duration_cast<InternetTime::TimePoint::duration>(watched);
    // With a base of 10:00 and five minutes watched, a device clock at 12:00 gives 10:05, and one
    // at 09:00 gives 09:00.
    reading = {std::min(device, bound), false};
  }
  // The server's word also takes the mark back from a device clock that ran ahead.
  const bool moved =
      !mark_ || reading.time >= *mark_ + kMarkStep || (reading.trusted && reading.time + kMarkStep <= *mark_);
  // An untrusted reading behind the mark leaves it alone, so turning the device clock back does
  // not lower the stored cap.
  if (moved) {
    mark_ = reading.time;
    prefs.SetString(kMarkKey, FormatUtcMillis(reading.time));
  }
  return reading;
}

}  // namespace cw
