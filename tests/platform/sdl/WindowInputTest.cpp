// What the window hands the core: taps told apart from drags and pinches, and
// a drawing lens that puts every point where tap picking looks for it.
#include <SDL_events.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/vec4.hpp>

#include "board/TapPicking.h"
#include "platform/sdl/PointerInput.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/UiPainter.h"

namespace cw::sdl {
namespace {

SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

PointerInput Screen() {
  PointerInput input;
  input.SetViewport({1000, 500}, {1000, 500});
  return input;
}

TEST(PointerInputTest, AClickIsATapAtItsPointFromTheBottomLeftAndADragIsNot) {
  PointerInput input = Screen();
  input.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 100, 400));
  input.Handle(Mouse(SDL_MOUSEMOTION, 105, 402));
  input.Handle(Mouse(SDL_MOUSEBUTTONUP, 105, 402));
  const auto taps = input.TakeTaps();
  ASSERT_EQ(taps.size(), 1U);
  EXPECT_EQ(taps[0], glm::vec2(100.0F, 100.0F));

  input.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 100, 400));
  input.Handle(Mouse(SDL_MOUSEMOTION, 300, 400));
  input.Handle(Mouse(SDL_MOUSEMOTION, 101, 400));  // back again: it still wandered
  input.Handle(Mouse(SDL_MOUSEBUTTONUP, 101, 400));
  EXPECT_TRUE(input.TakeTaps().empty());
}

TEST(PointerInputTest, OneFingerTapsWhileAPinchNeverDoes) {
  PointerInput input = Screen();
  input.Handle(Finger(SDL_FINGERDOWN, 1, 0.5F, 0.5F));
  input.Handle(Finger(SDL_FINGERUP, 1, 0.5F, 0.5F));
  ASSERT_EQ(input.TakeTaps().size(), 1U);
  EXPECT_FALSE(input.TakeTickState().mousePresent);

  input.Handle(Finger(SDL_FINGERDOWN, 1, 0.4F, 0.5F));
  input.Handle(Finger(SDL_FINGERDOWN, 2, 0.6F, 0.5F));
  PointerState tick = input.TakeTickState();
  ASSERT_EQ(tick.touches.size(), 2U);
  EXPECT_EQ(tick.touches[0].phase, Touch::Phase::Began);
  input.Handle(Finger(SDL_FINGERMOTION, 2, 0.7F, 0.5F));
  tick = input.TakeTickState();
  EXPECT_EQ(tick.touches[1].phase, Touch::Phase::Moved);
  EXPECT_FLOAT_EQ(tick.touches[1].deltaPosition.x, 100.0F);
  EXPECT_EQ(tick.touches[0].phase, Touch::Phase::Stationary);
  input.Handle(Finger(SDL_FINGERUP, 2, 0.7F, 0.5F));
  input.Handle(Finger(SDL_FINGERUP, 1, 0.4F, 0.5F));
  EXPECT_TRUE(input.TakeTaps().empty());
  EXPECT_EQ(input.TakeTickState().touches.size(), 2U);  // both seen ending once
  EXPECT_TRUE(input.TakeTickState().touches.empty());
}

TEST(PointerInputTest, WheelAndRightPressAreHandedOverOnceAndFocusLossReleasesTheDrag) {
  PointerInput input = Screen();
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 2;
  input.Handle(wheel);
  input.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT));
  PointerState first = input.TakeTickState();
  EXPECT_FLOAT_EQ(first.wheel, 2.0F * PointerInput::kWheelUnits);
  EXPECT_TRUE(first.rightButtonDown);
  PointerState second = input.TakeTickState();
  EXPECT_FLOAT_EQ(second.wheel, 0.0F);
  EXPECT_FALSE(second.rightButtonDown);
  EXPECT_TRUE(second.rightButtonHeld);
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  input.Handle(focus);
  EXPECT_FALSE(input.TakeTickState().rightButtonHeld);
}

TEST(PointerInputTest, ListsScrollByWheelNotchesAndByOneHandDragsOnly) {
  PointerInput input = Screen();
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 2;
  input.Handle(Mouse(SDL_MOUSEMOTION, 300, 200));
  input.Handle(wheel);
  PointerInput::ListScroll scroll = input.TakeListScroll();
  EXPECT_FLOAT_EQ(scroll.wheel, 2.0F);
  EXPECT_EQ(scroll.at, glm::vec2(300.0F, 300.0F));
  EXPECT_FLOAT_EQ(input.TakeListScroll().wheel, 0.0F);  // handed over once

  // Pulling up with the button held moves the content up; moving without it does nothing.
  input.Handle(Mouse(SDL_MOUSEMOTION, 300, 100));
  input.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 300, 100));
  input.Handle(Mouse(SDL_MOUSEMOTION, 300, 70));
  input.Handle(Mouse(SDL_MOUSEMOTION, 300, 40));
  input.Handle(Mouse(SDL_MOUSEBUTTONUP, 300, 40));
  scroll = input.TakeListScroll();
  EXPECT_FLOAT_EQ(scroll.dragUp, 60.0F);
  EXPECT_EQ(scroll.at, glm::vec2(300.0F, 460.0F));
  EXPECT_TRUE(input.TakeTaps().empty());  // a drag on a list never presses what it started on

  // One finger drags the list; a pinch is the camera's.
  input.Handle(Finger(SDL_FINGERDOWN, 1, 0.5F, 0.5F));
  input.Handle(Finger(SDL_FINGERMOTION, 1, 0.5F, 0.6F));
  EXPECT_FLOAT_EQ(input.TakeListScroll().dragUp, -50.0F);
  input.Handle(Finger(SDL_FINGERDOWN, 2, 0.7F, 0.5F));
  input.Handle(Finger(SDL_FINGERMOTION, 1, 0.5F, 0.3F));
  EXPECT_FLOAT_EQ(input.TakeListScroll().dragUp, 0.0F);
}

TEST(ViewProjectionTest, DrawsEveryPointWhereTapPickingSeesIt) {
  for (const float pitch : {60.0F, 70.0F, 80.0F}) {
    CameraView view;
    view.position = glm::vec3(3.0F, 3.0F + (pitch - 60.0F) / 4.0F, -1.5F);
    view.pitchDegrees = pitch;
    view.screenSize = glm::vec2(1280.0F, 720.0F);
    const glm::mat4 m = ViewProjection(view);
    for (const glm::vec3 world :
         {glm::vec3(0.5F, 0.0F, 3.5F), glm::vec3(5.0F, 0.5F, 6.0F), glm::vec3(3.0F, 0.2F, 1.0F)}) {
      const auto screen = WorldToScreen(view, world);
      ASSERT_TRUE(screen.has_value());
      const glm::vec4 clip = m * glm::vec4(world, 1.0F);
      ASSERT_GT(clip.w, 0.0F);
      const glm::vec2 drawn((clip.x / clip.w + 1.0F) * 640.0F, (clip.y / clip.w + 1.0F) * 360.0F);
      EXPECT_NEAR(drawn.x, screen->x, 0.05F) << "pitch " << pitch;
      EXPECT_NEAR(drawn.y, screen->y, 0.05F) << "pitch " << pitch;
      EXPECT_GT(clip.z / clip.w, -1.0F);
      EXPECT_LT(clip.z / clip.w, 1.0F);
    }
  }
}

TEST(DrawnAreaTest, HoldsEveryDrawnBoxWithinThePictureAndNothingMore) {
  CameraView view;
  view.position = glm::vec3(3.0F, 4.0F, -1.5F);
  view.pitchDegrees = 65.0F;
  view.screenSize = glm::vec2(1920.0F, 1080.0F);
  const glm::mat4 m = ViewProjection(view);
  const glm::ivec2 picture(1920, 1080);

  EXPECT_EQ(DrawnArea().Pixels(picture, 2), glm::ivec4(0)) << "nothing drawn, nothing to stretch";

  // One tile: every pixel its corners land on lies inside, the margin around it, and little else.
  DrawnArea tile;
  tile.Cover(m, glm::vec3(2.5F, 0.0F, 2.5F), glm::vec3(3.5F, 0.1F, 3.5F));
  const glm::ivec4 area = tile.Pixels(picture, 2);
  for (const glm::vec3 corner : {glm::vec3(2.5F, 0.0F, 2.5F), glm::vec3(3.5F, 0.1F, 3.5F), glm::vec3(2.5F, 0.1F, 3.5F),
                                 glm::vec3(3.5F, 0.0F, 2.5F)}) {
    const glm::vec4 clip = m * glm::vec4(corner, 1.0F);
    const glm::vec2 at = (glm::vec2(clip) / clip.w * 0.5F + 0.5F) * glm::vec2(picture);
    EXPECT_GE(at.x, static_cast<float>(area.x + 2));
    EXPECT_GE(at.y, static_cast<float>(area.y + 2));
    EXPECT_LE(at.x, static_cast<float>(area.x + area.z - 2));
    EXPECT_LE(at.y, static_cast<float>(area.y + area.w - 2));
  }
  EXPECT_GT(area.z, 0);
  EXPECT_LT(area.z * area.w, picture.x * picture.y / 4) << "one tile is not the whole board";

  // Taking in a second box grows the area to hold both; one reaching past the edges stops at them.
  DrawnArea two = tile;
  two.Cover(m, glm::vec3(0.5F, 0.0F, 1.0F), glm::vec3(1.5F, 0.1F, 2.0F));
  const glm::ivec4 both = two.Pixels(picture, 2);
  EXPECT_LE(both.x, area.x);
  EXPECT_GE(both.x + both.z, area.x + area.z);
  EXPECT_GE(both.y + both.w, area.y + area.w);
  DrawnArea wide;
  wide.Cover(m, glm::vec3(-40.0F, 0.0F, 2.0F), glm::vec3(40.0F, 0.0F, 3.0F));
  const glm::ivec4 edges = wide.Pixels(picture, 2);
  EXPECT_EQ(edges.x, 0);
  EXPECT_EQ(edges.x + edges.z, picture.x);
  EXPECT_GE(edges.y, 0);
  EXPECT_LE(edges.y + edges.w, picture.y);

  // A box wholly off the picture (below it, where the perspective spreads it wide) adds nothing.
  const glm::vec3 belowLow(-6.0F, 0.0F, -3.5F);
  const glm::vec3 belowHigh(12.0F, 0.1F, -3.0F);
  for (const glm::vec3 corner : {belowLow, belowHigh}) {
    const glm::vec4 clip = m * glm::vec4(corner, 1.0F);
    ASSERT_GT(clip.w, 0.0F);
    ASSERT_LT(clip.y / clip.w, -1.0F) << "the box lies below the picture";
  }
  DrawnArea below = tile;
  below.Cover(m, belowLow, belowHigh);
  EXPECT_EQ(below.Pixels(picture, 2), area);

  // Whether a box can show at all: only one wholly past one side of the view cannot.
  struct Reach {
    const char* what;
    glm::vec3 low, high;
    bool reaches;
  };
  for (const Reach& r :
       {Reach{"the tile", {2.5F, 0.0F, 2.5F}, {3.5F, 0.1F, 3.5F}, true},
        Reach{"below the picture", belowLow, belowHigh, false},
        Reach{"far to the left", {-40.0F, 0.0F, 2.0F}, {-30.0F, 0.5F, 3.0F}, false},
        Reach{"straddling the left edge", {-40.0F, 0.0F, 2.0F}, {3.0F, 0.5F, 3.0F}, true},
        Reach{"behind the camera", {2.0F, 0.0F, -30.0F}, {4.0F, 0.5F, -20.0F}, false},
        Reach{"from behind the camera into the picture", {2.0F, 0.0F, -30.0F}, {4.0F, 0.5F, 4.0F}, true},
        Reach{"past the far end", {2.0F, 0.0F, 200.0F}, {4.0F, 0.5F, 210.0F}, false}}) {
    EXPECT_EQ(DrawnArea::Reaches(m, r.low, r.high), r.reaches) << r.what;
  }

  // A box reaching behind the camera cannot be placed: the whole picture, whatever else was drawn.
  DrawnArea behind = tile;
  behind.Cover(m, glm::vec3(2.0F, 0.0F, -30.0F), glm::vec3(4.0F, 0.5F, 4.0F));
  EXPECT_EQ(behind.Pixels(picture, 2), glm::ivec4(0, 0, 1920, 1080));
}

TEST(StretchCornersTest, EdgePixelsSampleTheEdgeTexelsFromInsideAndA1To1CopyStaysExact) {
  struct Case {
    glm::ivec2 image, window;
  };
  for (const Case c : {Case{{1280, 720}, {1920, 1080}}, Case{{1280, 720}, {2560, 1440}}, Case{{987, 720}, {1481, 1081}},
                       Case{{1280, 720}, {1280, 720}}, Case{{720, 720}, {720, 1080}}}) {
    SCOPED_TRACE(testing::Message() << c.image.x << "x" << c.image.y << " onto " << c.window.x << "x" << c.window.y);
    const glm::vec4 corners = SceneTarget::StretchCorners(c.image, c.window);
    // The image keeps its top row first: the window's bottom edge reads its last rows.
    EXPECT_GT(corners.y, corners.w);
    for (int axis = 0; axis < 2; ++axis) {
      const float from = corners[axis];
      const float to = corners[axis + 2];
      const auto texels = static_cast<float>(c.image[axis]);
      const auto pixels = static_cast<float>(c.window[axis]);
      // Where a window pixel's centre samples the image, in texels from the image's low edge.
      const auto at = [&](float pixel) {
        const float u = from + (to - from) * (pixel + 0.5F) / pixels;
        return (axis == 1 ? 1.0F - u : u) * texels;
      };
      if (c.image[axis] == c.window[axis]) {
        // Every pixel on its own texel's centre.
        EXPECT_EQ(std::min(from, to), 0.0F);
        EXPECT_EQ(std::max(from, to), 1.0F);
        continue;
      }
      // Bilinear taps of the edge pixels stay on the image, so no edge tile needs clamping...
      const float low = std::min(at(0.0F), at(pixels - 1.0F));
      const float high = std::max(at(0.0F), at(pixels - 1.0F));
      EXPECT_GT(low - 0.5F, 0.0F);
      EXPECT_LT(high + 0.5F, texels);
      // ...while the picture keeps its place and its scale.
      EXPECT_NEAR(low, 0.5F, 0.05F);
      EXPECT_NEAR(high, texels - 0.5F, 0.05F);
      EXPECT_NEAR(std::abs(at(1.0F) - at(0.0F)), texels / pixels, 1e-3F * texels / pixels);
    }
  }
}

TEST(PlaceElementTest, AnchorsPivotsAndStretchKeepTheHudOnTheEdgesAtEveryAspect) {
  struct Case {
    glm::ivec2 window;
    glm::vec2 reference;
  };
  // Landscape keeps 720 reference pixels of height; screens narrower than 900 of them (a portrait phone,
  // a square) keep 900 across and grow in height, so no panel is cut at the sides.
  for (const Case c : {Case{{960, 720}, {960.0F, 720.0F}}, Case{{1920, 1080}, {1280.0F, 720.0F}},
                       Case{{2520, 1080}, {1680.0F, 720.0F}}, Case{{720, 1600}, {900.0F, 2000.0F}},
                       Case{{1000, 1000}, {900.0F, 900.0F}}}) {
    const glm::vec2 reference = ReferenceScreen(c.window);
    EXPECT_FLOAT_EQ(reference.x, c.reference.x);
    EXPECT_FLOAT_EQ(reference.y, c.reference.y);
    const PixelRect screen{{0.0F, 0.0F}, reference};
    UiElement topRight;
    topRight.anchor = {1.0F, 1.0F};
    topRight.pivot = {1.0F, 1.0F};
    topRight.offset = {-10.0F, -10.0F};
    topRight.size = {80.0F, 40.0F};
    const PixelRect r = PlaceElement(topRight, screen);
    EXPECT_FLOAT_EQ(r.min.x + r.size.x, reference.x - 10.0F);
    EXPECT_FLOAT_EQ(r.min.y + r.size.y, reference.y - 10.0F);
    UiElement backdrop;
    backdrop.stretch = true;
    backdrop.offset = {5.0F, 5.0F};
    const PixelRect b = PlaceElement(backdrop, screen);
    EXPECT_EQ(b.min, glm::vec2(5.0F));
    EXPECT_EQ(b.size, reference - 10.0F);
  }
}

TEST(PlaceElementTest, ANarrowPlacementServesOnlyNarrowScreens) {
  UiElement banner;
  banner.anchor = banner.pivot = {0.5F, 1.0F};
  banner.size = {560.0F, 98.0F};
  banner.narrow = UiPlacement{{0.5F, 0.0F}, {0.5F, 0.0F}, {0.0F, 100.0F}, {500.0F, 90.0F}};
  const PixelRect wide = PlaceElement(banner, {{0.0F, 0.0F}, {1280.0F, 720.0F}}, false);
  EXPECT_EQ(wide.min, glm::vec2(360.0F, 622.0F));
  const PixelRect narrow = PlaceElement(banner, {{0.0F, 0.0F}, {900.0F, 2000.0F}}, true);
  EXPECT_EQ(narrow.min, glm::vec2(200.0F, 100.0F));
  EXPECT_EQ(narrow.size, glm::vec2(500.0F, 90.0F));
  banner.narrow.reset();
  EXPECT_EQ(PlaceElement(banner, {{0.0F, 0.0F}, {900.0F, 2000.0F}}, true).size, glm::vec2(560.0F, 98.0F));
}

}  // namespace
}  // namespace cw::sdl
