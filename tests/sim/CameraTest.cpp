#include <gtest/gtest.h>

#include <algorithm>

#include "RunFixture.h"
#include "board/CameraZoomAndScroll.h"
#include "board/TapPicking.h"
#include "presentation/Art.h"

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

// The start tile is chosen from the whole board: every corner on screen, the far edge below the
// HUD's top band and clear of its corners, on every board size and screen shape.
TEST(CameraTest, TheOverviewFramesTheWholeBoardBelowTheHud) {
  for (const int side : {4, 8, 12}) {
    for (const glm::vec2 screen : {glm::vec2(1280, 720), glm::vec2(960, 720), glm::vec2(1560, 720)}) {
      CameraRig rig(side);
      rig.engine.screenSize = screen;
      rig.camera->ShowWholeBoard();
      CameraView view;
      view.position = rig.camera->GetNode().Position();
      view.pitchDegrees = rig.camera->GetNode().LocalEuler().x;
      view.screenSize = screen;
      const auto s = static_cast<float>(side);
      for (const glm::vec3 corner :
           {glm::vec3(-1, 0, 0), glm::vec3(s - 1, 0, 0), glm::vec3(-1, 0, s), glm::vec3(s - 1, 0, s)}) {
        const auto at = WorldToScreen(view, corner);
        ASSERT_TRUE(at.has_value());
        EXPECT_GE(at->x, 0.0F) << side << " on " << screen.x;
        EXPECT_LE(at->x, screen.x) << side << " on " << screen.x;
        EXPECT_GE(at->y, 0.0F) << side << " on " << screen.x;
        EXPECT_LE(at->y, screen.y - 108.0F) << side << " on " << screen.x << ": under the status banner";
      }
    }
  }
}

// Once the start is chosen the camera comes down to where the hero reads on a phone: its figure
// stands at least 48 of 720 pixels tall, and the turn's tiles stay clear of the HUD's top band.
TEST_F(CameraRunTest, PlayHeightShowsTheHeroLargeAndItsTilesClearOfTheHud) {
  Begin(OpenRoom(), PlayerClass::Knight);
  EXPECT_TRUE(CameraZoomAndScroll::Instance()->overview);
  Tap(3, 1);  // the near row: the camera must still frame it and the tiles above it
  ASSERT_TRUE(RunUntilHeroTurn());
  RunSeconds(3.0);  // the glide down has settled
  const Node& camera = CameraZoomAndScroll::Instance()->GetNode();
  EXPECT_FALSE(CameraZoomAndScroll::Instance()->overview);
  CameraView view;
  view.position = camera.Position();
  view.pitchDegrees = camera.LocalEuler().x;
  const glm::vec3 feet = Hero().GetNode().Position();
  const auto bottom = WorldToScreen(view, feet);
  const auto mesh = art::BuildMesh("hero_Knight");
  ASSERT_TRUE(mesh.has_value());
  float height = 0.0F;
  for (const art::Vertex& v : mesh->vertices) height = std::max(height, v.position.y);
  const auto top = WorldToScreen(view, feet + glm::vec3(0.0F, height * Hero().GetNode().LocalScale().y, 0.0F));
  ASSERT_TRUE(bottom && top);
  EXPECT_GE(top->y - bottom->y, 48.0F);
  for (auto [z, x] : {std::pair{3, 1}, {2, 1}, {3, 0}, {3, 2}}) {
    const auto centre = WorldToScreen(view, Tile(z, x).Center());
    ASSERT_TRUE(centre.has_value());
    EXPECT_LT(centre->y, 720.0F - 140.0F) << z << "," << x << " under the status banner";
    EXPECT_GT(centre->y, 40.0F) << z << "," << x;
  }
}

}  // namespace
}  // namespace cw
