#include <gtest/gtest.h>

#include <array>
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
    EXPECT_EQ(v, b.Range(1, 4));
    fromA.push_back(v);
    fromC.push_back(c.Range(1, 4));
  }
  EXPECT_NE(fromA, fromC);

  Random r(7);
  std::array<int, 3> counts{};
  for (int i = 0; i < 30000; ++i) counts[static_cast<std::size_t>(r.Range(0, 2))]++;
  for (int n : counts) EXPECT_NEAR(n, 10000, 500);
  EXPECT_EQ(r.Range(5, 5), 5);
  EXPECT_EQ(r.Range(5, 2), 5);  // a reversed range yields its first bound
  const int wide = r.Range(-2147483647 - 1, 2147483647);
  (void)wide;  // the full int range must not overflow (checked by UBSan)
}

TEST(RandomTest, ReseedingRestartsTheSequence) {
  Random r(9);
  const int first = r.Range(0, 1000000);
  r.Range(0, 10);
  r.Seed(9);
  EXPECT_EQ(r.Range(0, 1000000), first);
  EXPECT_EQ(r.SeedValue(), 9U);
}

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
