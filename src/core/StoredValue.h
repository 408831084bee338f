#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cw {

// The stored-value format of the profile counters: decimal integer parts
// separated by commas, whose sum is the value ("0,0,100,-30" is 70).
//
// Damaged texts have a defined reading: a part that is not a 32-bit integer
// (an empty text, "", "abc", "5000000000") counts as 0, and a sum beyond the
// 32-bit range saturates at its bound. The flags tell the caller to log it.
struct StoredValue {
  std::int32_t value = 0;
  bool hasUnreadablePart = false;
  bool saturated = false;
  bool IsClean() const { return !hasUnreadablePart && !saturated; }
};

StoredValue ParseStoredValue(std::string_view text);

// One part: optional surrounding blanks, an optional sign, decimal digits, in the int32 range.
bool ParseStoredPart(std::string_view part, std::int32_t& out);

// The last comma-separated part of the text (the whole text if it has no comma).
std::string_view LastStoredPart(std::string_view text);

std::int32_t SaturatingAdd(std::int32_t a, std::int64_t b);

}  // namespace cw
