/*
 * Turns comma-separated counter texts into bounded 32-bit values. ParseStoredValue cuts the text
 * at commas, hands each piece to ParseStoredPart, and adds the readable ones in 64 bits, so
 * clamping happens once, at the end. Damaged input raises a flag in the result and does not stop
 * the parse.
 */
#include "core/StoredValue.h"

#include <charconv>
#include <limits>

namespace cw {

namespace {
constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}
}  // namespace

// Writes out only on success, so the caller's earlier value survives a failure.
bool ParseStoredPart(std::string_view part, std::int32_t& out) {
  part = Trim(part);
  // std::from_chars accepts a leading minus but not a plus.
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty()) return false;
  std::int32_t v = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
  // The end check rejects trailing characters, so "12abc" fails rather than reading as 12.
  if (ec != std::errc() || end != part.data() + part.size()) return false;
  out = v;
  return true;
}

StoredValue ParseStoredValue(std::string_view text) {
  StoredValue result;
  // Every part is 32-bit, so an int64 sum cannot overflow below 2^32 parts.
  std::int64_t sum = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view part =
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    std::int32_t v = 0;
    if (ParseStoredPart(part, v)) {
      sum += v;
    } else {
      result.hasUnreadablePart = true;
    }
    // Tested after parsing, so "5," still yields an empty last part and sets hasUnreadablePart.
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Must precede the clamping, after which the sum is back in range.
  result.saturated = sum > kMax || sum < kMin;
  if (sum > kMax) sum = kMax;
  if (sum < kMin) sum = kMin;
  result.value = static_cast<std::int32_t>(sum);
  return result;
}

std::string_view LastStoredPart(std::string_view text) {
  const std::size_t comma = text.rfind(',');
  return comma == std::string_view::npos ? text : text.substr(comma + 1);
}

std::int32_t SaturatingAdd(std::int32_t a, std::int64_t b) {
  std::int64_t s = static_cast<std::int64_t>(a) + b;
  if (s > kMax) s = kMax;
  if (s < kMin) s = kMin;
  return static_cast<std::int32_t>(s);
}

}  // namespace cw
