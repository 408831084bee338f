/*
 * Pins the seeded generator, first by its properties (equal seeds agree, ranges include both ends,
 * reseeding starts over) and then by exact draws. A last test covers the typed preferences held in
 * memory.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Preferences.h"
#include "platform/Random.h"

namespace cw {
namespace {

TEST(RandomTest, SameSeedSameDrawsAndRangesAreInclusive) {
  Random a(42);
  Random b(42);
  Random c(43);
  std::vector<int> fromA;
  std::vector<int> fromC;
  for (int i = 0; i < 100; ++i) {
    const int v = a.Range(1, 4);
    // Both generators draw in step, so the first difference shows at its own draw.
    EXPECT_EQ(v, b.Range(1, 4));
    fromA.push_back(v);
    fromC.push_back(c.Range(1, 4));
  }
  EXPECT_NE(fromA, fromC);

  Random r(7);
  std::array<int, 3> counts{};
  for (int i = 0; i < 30000; ++i) counts[static_cast<std::size_t>(r.Range(0, 2))]++;
  // 30000 draws over three values make 10000 each on average; a bound left out or a clear bias
  // would miss the margin of 500.
  for (int n : counts) EXPECT_NEAR(n, 10000, 500);
  EXPECT_EQ(r.Range(5, 5), 5);
  EXPECT_EQ(r.Range(5, 2), 5);  // a reversed range yields its first bound
  // This range holds 2^32 values, one more than a 32-bit unsigned number can count.
  const int wide = r.Range(-2147483647 - 1, 2147483647);
  (void)wide;  // the full int range must not overflow (checked by UBSan)
}

// Every recorded run depends on these: a change to the generator or its range
// mapping would replay every stored run differently.
TEST(RandomTest, TheFirstDrawsArePinned) {
  Random raw(1);
  std::vector<std::uint32_t> words;
  for (int i = 0; i < 8; ++i) words.push_back(raw.NextU32());
  EXPECT_EQ(words, (std::vector<std::uint32_t>{2415000151U, 2096301258U, 2916196839U, 904898705U, 2232858028U,
                                               43002762U, 3041119453U, 1851814617U}));
  struct Case {
    std::uint64_t seed;
    int low, high;
    std::vector<int> draws;
  };
  // One range starts at 1 and one at 0, so the pinned draws cover the offset as well as the
  // scaling.
  const Case cases[] = {{20261223, 1, 4, {2, 3, 3, 3, 3, 2, 3, 1}}, {7, 0, 7, {0, 1, 7, 4, 2, 4}}};
  for (const Case& c : cases) {
    Random r(c.seed);
    std::vector<int> draws;
    for (std::size_t i = 0; i < c.draws.size(); ++i) draws.push_back(r.Range(c.low, c.high));
    EXPECT_EQ(draws, c.draws) << "seed " << c.seed;
  }
}

TEST(RandomTest, ReseedingRestartsTheSequence) {
  Random r(9);
  const int first = r.Range(0, 1000000);
  // Moves the generator on, so the equal draw after Seed can only come from a real restart.
  r.Range(0, 10);
  r.Seed(9);
  EXPECT_EQ(r.Range(0, 1000000), first);
  EXPECT_EQ(r.SeedValue(), 9U);
}

// Values keep the type they were set with, and a missing key reads as the fallback. Deleting one
// key or all of them makes HasKey false again.
TEST(MemoryPreferencesTest, TypedValuesAndFallbacks) {
  MemoryPreferences prefs;
  prefs.SetString("mode", "Hard");
  prefs.SetInt("currentLevel", 3);
  prefs.SetFloat("volume", 0.5F);
  EXPECT_EQ(prefs.GetString("mode"), "Hard");
  EXPECT_EQ(prefs.GetInt("currentLevel", 1), 3);
  EXPECT_FLOAT_EQ(prefs.GetFloat("volume"), 0.5F);
  EXPECT_EQ(prefs.GetInt("mode", 7), 7);  // another type reads as the fallback
  EXPECT_EQ(prefs.GetString("missing", "x"), "x");
  prefs.DeleteKey("mode");
  EXPECT_FALSE(prefs.HasKey("mode"));
  prefs.DeleteAll();
  EXPECT_FALSE(prefs.HasKey("currentLevel"));
}

}  // namespace
}  // namespace cw
