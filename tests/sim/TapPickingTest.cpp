#include <gtest/gtest.h>

#include "board/TapPicking.h"

namespace cw {
namespace {

TEST(TapPickingTest, AScreenPointMapsToTheTileDrawnThereAtEveryZoom) {
  // The board camera's lowest, middle and highest placements over an 8 x 8 board.
  const CameraView views[] = {{{3.0F, 3.0F, -0.5F}, 60.0F}, {{3.0F, 5.5F, 1.0F}, 70.0F}, {{3.0F, 8.0F, 2.0F}, 80.0F}};
  for (const CameraView& view : views) {
    int seen = 0;
    for (int z = 0; z < 8; ++z) {
      for (int x = 0; x < 8; ++x) {
        // Near the tile's centre on its tap plane, and near one of its corners.
        for (const glm::vec2 offset : {glm::vec2(0.0F), glm::vec2(0.4F, -0.4F)}) {
          const glm::vec3 point = CellCentre({z, x}) + glm::vec3(offset.x, 0.0F, offset.y);
          const auto screen = WorldToScreen(view, point);
          if (!screen || screen->x < 0 || screen->y < 0 || screen->x > 1280 || screen->y > 720) continue;
          const auto cell = CellAt(view, *screen, 8);
          ASSERT_TRUE(cell) << "tile " << z << "," << x;
          EXPECT_EQ(cell->z, z);
          EXPECT_EQ(cell->x, x);
          ++seen;
        }
      }
    }
    EXPECT_GT(seen, 20) << "most of the board is on the screen";
  }
  const CameraView top{{3.0F, 8.0F, 2.0F}, 80.0F};
  EXPECT_FALSE(CellAt(top, {640.0F, 719.0F}, 2)) << "beyond a small board";
  EXPECT_FALSE(CellAt({{3.0F, 8.0F, 2.0F}, 0.0F}, {640.0F, 700.0F}, 8)) << "above the horizon";
}

}  // namespace
}  // namespace cw
