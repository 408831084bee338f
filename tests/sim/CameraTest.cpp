#include <gtest/gtest.h>

#include <algorithm>

#include "RunFixture.h"
#include "board/CameraZoomAndScroll.h"

namespace cw {
namespace {

// A camera over a board of the given side, outside any level.
struct CameraRig {
  explicit CameraRig(int side, float height = 6.0F) {
    Node& node = engine.CreateNode("MainCamera");
    node.SetPosition(glm::vec3(0.0F, height, 0.0F));
    camera = &node.Add<CameraZoomAndScroll>();
    camera->size = side;
    engine.Tick();  // the first frame sets the limits for the board
  }
  void At(float height) {
    camera->GetNode().SetPosition(glm::vec3(0.0F, height, 0.0F));
    camera->RefreshLimits(height);
  }
  Engine engine;
  CameraZoomAndScroll* camera = nullptr;
};

TEST(CameraTest, LimitsNarrowAsTheCameraRises) {
  struct Case {
    int side;
    float height;
    float minX, maxX, minZ, maxZ, pitch;
  };
  const Case cases[] = {
      {8, 8.0F, 3.0F, 3.0F, 2.0F, 2.0F, 80.0F},   // the whole board framed: no scrolling
      {8, 3.0F, 0.0F, 6.0F, -0.5F, 4.0F, 60.0F},  // lowest: the widest range
      {4, 8.0F, 1.0F, 1.0F, 2.0F, 2.0F, 80.0F},
      {4, 3.0F, 0.0F, 2.0F, -0.5F, 0.0F, 60.0F},
  };
  for (const Case& c : cases) {
    CameraRig rig(c.side);
    rig.At(c.height);
    CameraZoomAndScroll& cam = *rig.camera;
    EXPECT_FLOAT_EQ(cam.minXaxis, c.minX) << c.side << " at " << c.height;
    EXPECT_FLOAT_EQ(cam.maxXaxis, c.maxX) << c.side << " at " << c.height;
    EXPECT_FLOAT_EQ(cam.minZaxis, c.minZ) << c.side << " at " << c.height;
    EXPECT_FLOAT_EQ(cam.maxZaxis, c.maxZ) << c.side << " at " << c.height;
    EXPECT_FLOAT_EQ(cam.GetNode().LocalEuler().x, c.pitch);
  }
}

TEST(CameraTest, WheelPinchAndDrag) {
  CameraRig rig(8, 7.5F);
  Engine& e = rig.engine;
  Node& node = rig.camera->GetNode();
  struct Turn {
    float wheel;
    float height;
  };
  for (const Turn& t : {Turn{1.0F, 6.5F}, Turn{10.0F, 3.0F}, Turn{-1.0F, 4.0F}, Turn{-20.0F, 8.0F}}) {
    rig.camera->StopAllRoutines();  // no glide in the way
    e.pointer.wheel = t.wheel;
    e.Tick();
    EXPECT_FLOAT_EQ(node.Position().y, t.height) << "wheel " << t.wheel;
  }
  e.pointer.wheel = 0.0F;

  e.pointer.mousePresent = false;
  rig.At(5.0F);
  Touch a{{100, 100}, {10, 0}, Touch::Phase::Moved};
  Touch b{{300, 100}, {10, 0}, Touch::Phase::Moved};
  e.pointer.touches = {a, b};
  e.Tick();
  EXPECT_FLOAT_EQ(node.Position().y, 5.0F) << "a parallel pinch does not zoom";
  b.deltaPosition = {40, 0};  // the fingers spread by 30 pixels
  e.pointer.touches = {a, b};
  e.Tick();
  EXPECT_FLOAT_EQ(node.Position().y, 4.7F);

  rig.At(3.0F);
  node.SetPosition(glm::vec3(3.0F, 3.0F, 1.0F));
  e.pointer.touches = {Touch{{500, 300}, {0, 0}, Touch::Phase::Began}};
  e.Tick();
  e.pointer.touches = {Touch{{358, 300}, {-142, 0}, Touch::Phase::Moved}};  // 142 pixels a unit at the bottom
  e.Tick();
  EXPECT_NEAR(node.Position().x, 4.0F, 1e-4) << "the board follows the finger";
  e.pointer.mousePresent = true;  // with a mouse, touches are not read
  e.pointer.touches = {Touch{{0, 300}, {-358, 0}, Touch::Phase::Moved}};
  e.Tick();
  EXPECT_NEAR(node.Position().x, 4.0F, 1e-4);
}

using CameraRunTest = test::RunFixture;

TEST_F(CameraRunTest, TheFirstWheelTurnShowsTheScrollHintOnceAndCentringWaitsForSomethingToShow) {
  Begin(OpenRoom(), PlayerClass::Warrior);
  Engine& e = session->GetEngine();
  e.pointer.wheel = 1.0F;
  e.Tick();
  e.pointer.wheel = 0.0F;
  const auto& waiting = Scene().queuedInfoPanels;
  EXPECT_TRUE(IsShown(Scene().scrollInfoPanel) ||
              std::find(waiting.begin(), waiting.end(), Scene().scrollInfoPanel) != waiting.end())
      << "shown, or waiting for the hint up";
  EXPECT_TRUE(Prefs().HasKey("scrollInfoPanelShown"));

  CameraZoomAndScroll& camera = *CameraZoomAndScroll::Instance();
  Tap(0, 0);
  ASSERT_TRUE(RunUntilHeroTurn());
  RunSeconds(0.5);  // the turn start's own centring has run
  const int done = camera.centresDone;
  Scene().currentState = GameState::GhostTurn;
  Ghost().isGhostVisible = false;  // a hidden ghost: nothing to centre on
  camera.CenterOnTarget(0.0, nullptr);
  RunSeconds(0.1);
  EXPECT_EQ(camera.centresDone, done);
}

}  // namespace
}  // namespace cw
