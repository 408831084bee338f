// The interface atlas packs pictures without overlap until it is full, and
// starts over when cleared.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/Atlas.h"

namespace cw::sdl {
namespace {

struct Box {
  glm::ivec2 at;
  glm::ivec2 size;
};

// The comparisons are strict, so boxes that only share an edge do not overlap: one at x 0 that is
// 64 wide and another at x 64 count as apart.
bool Overlap(const Box& a, const Box& b) {
  return a.at.x < b.at.x + b.size.x && b.at.x < a.at.x + a.size.x && a.at.y < b.at.y + b.size.y &&
         b.at.y < a.at.y + a.size.y;
}

TEST(ShelfPackerTest, PlacesMixedSizesApartInsideTheSheetUntilFullThenStartsOver) {
  ShelfPacker packer(256, 128);
  std::vector<Box> placed;
  const glm::ivec2 sizes[] = {{64, 64}, {120, 30}, {30, 30}, {64, 64}, {200, 20}, {16, 16}, {90, 28}};
  // One cycle of the seven sizes covers 19468 pixels and the sheet has 32768, so a second cycle
  // cannot fit whole and a correct packer refuses a picture by round 13.
  for (int round = 0; round < 20; ++round) {
    const glm::ivec2 size = sizes[round % 7];
    const auto at = packer.Place(size.x, size.y);
    if (!at) break;
    const Box box{*at, size};
    EXPECT_GE(box.at.x, 0);
    EXPECT_GE(box.at.y, 0);
    EXPECT_LE(box.at.x + size.x, 256);
    EXPECT_LE(box.at.y + size.y, 128);
    for (const Box& other : placed) EXPECT_FALSE(Overlap(box, other)) << "round " << round;
    placed.push_back(box);
  }
  EXPECT_GE(placed.size(), 6U);
  // This picture needs the whole sheet, so a single placed one is reason enough to refuse it.
  EXPECT_FALSE(packer.Place(256, 128).has_value()) << "a full sheet takes nothing more";
  EXPECT_FALSE(packer.Place(300, 10).has_value()) << "wider than the sheet";
  packer.Clear();
  // The request refused above now succeeds at the origin, which shows Clear left nothing reserved.
  EXPECT_EQ(packer.Place(256, 128), glm::ivec2(0, 0));
}

}  // namespace
}  // namespace cw::sdl
