/*
 * Parses the short texts that say what a purchase or gift grants. SplitFeatureList cuts a list at
 * commas; ParseFeature cuts one entry at colons and builds a FeatureGrant according to its first
 * field. Both rest on SplitAt and TrimBlanks, which return views of the caller's text, while the
 * final results own their strings. A malformed entry does not throw: it comes back as an error
 * text with the grant left empty.
 */
#include "core/FeatureString.h"

#include <array>
#include <charconv>

namespace cw {

namespace {

constexpr std::array<std::string_view, 5> kHeroFeatures = {"Hero_Mage", "Hero_Ranger", "Hero_Barbarian", "Hero_Knight",
                                                           "Hero_Thief"};

// Gives one field more than there are separators, empty ones included: "a::b" gives "a", "" and
// "b", and an empty text gives one empty field. The views point into `text`, which has to outlive
// them.
std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    fields.push_back(
        TrimBlanks(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

std::optional<int> WholeNumber(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Refuses an empty text, a value beyond int, a value below zero and trailing characters:
  // from_chars stops at the x of "10x", so ptr falls short of end.
  if (ec != std::errc() || ptr != end || value < 0) return std::nullopt;
  return value;
}

ParsedFeature Fault(std::string message) { return {std::nullopt, std::move(message)}; }

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

ParsedFeature ParseFeature(std::string_view featureString) {
  const std::string_view whole = TrimBlanks(featureString);
  const std::vector<std::string_view> fields = SplitAt(whole, ':');
  if (fields.size() < 2) return Fault("ERROR : featureArray.Length != 2 : " + std::string(whole));
  FeatureGrant grant;
  grant.id = fields[0];
  grant.value = fields[1];
  const std::string_view count = fields.size() == 3 ? fields[2] : "1";
  const auto notANumber = [&](std::string_view what) {
    return Fault("ERROR : " + std::string(what) + " is not a whole number in feature: " + std::string(whole));
  };
  // A hero's second field is kept in value but not checked; the identifier alone decides.
  for (std::string_view hero : kHeroFeatures) {
    if (grant.id == hero) {
      grant.kind = FeatureGrant::Kind::Hero;
      return {std::move(grant), {}};
    }
  }
  if (grant.id == "Bonus") {
    const std::optional<int> n = WholeNumber(count);
    if (!n) return notANumber(count);
    grant.kind = FeatureGrant::Kind::Bonus;
    // An unknown kind still pays out, as the most common item.
    const std::optional<int> kind = WholeNumber(grant.value);
    // "Bonus:2:10" gives kind 2 and amount 10; "Bonus:9:3" gives kind 1 and amount 3.
    grant.bonusKind = kind && *kind >= 1 && *kind <= 4 ? *kind : 1;
    grant.amount = *n;
    return {std::move(grant), {}};
  }
  if (grant.id == "Energy" || grant.id == "Coins") {
    grant.kind = grant.id == "Energy" ? FeatureGrant::Kind::Energy : FeatureGrant::Kind::Coins;
    // Only Energy knows "Ever"; "Coins:Ever" goes on to WholeNumber and fails.
    if (grant.kind == FeatureGrant::Kind::Energy && grant.value == "Ever") {
      grant.amount = kEnergyForEver;
      return {std::move(grant), {}};
    }
    const std::optional<int> n = WholeNumber(grant.value);
    if (!n) return notANumber(grant.value);
    grant.amount = *n;
    return {std::move(grant), {}};
  }
  return Fault("Unknown feature id:" + grant.id);
}

std::vector<std::string> SplitFeatureList(std::string_view list) {
  std::vector<std::string> entries;
  const std::string_view whole = TrimBlanks(list);
  // Without this exit SplitAt would yield one empty entry. Empty entries between commas are kept,
  // and ParseFeature rejects them for having fewer than two fields.
  if (whole.empty()) return entries;
  for (std::string_view entry : SplitAt(whole, ',')) entries.emplace_back(entry);
  return entries;
}

}  // namespace cw
