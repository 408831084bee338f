#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <map>
#include <vector>

#include "platform/Input.h"

union SDL_Event;

namespace cw::sdl {

// Turns the window's mouse and touch events into what the core reads each
// tick (the camera's pointer state) and into taps: a press released where it
// began, by the left mouse button or by a single finger. Screen points count
// in pixels from the bottom-left corner, as the core's are. Each back end
// feeds it the same events: window points from the top-left for the mouse,
// 0..1 of the window from the top-left for fingers.
class PointerInput {
 public:
  enum class Button : std::uint8_t { Left, Right, Other };

  void SetViewport(glm::ivec2 pixels, glm::ivec2 windowPoints);
  // An SDL event, given to the calls below (in PointerInputSdl.cpp, desktop only).
  void Handle(const SDL_Event& event);

  void MouseMoved(glm::vec2 windowPoint);
  void MouseButton(Button button, bool down, glm::vec2 windowPoint);
  void MouseWheel(float notches);
  void FingerDown(std::int64_t id, glm::vec2 windowFraction);
  void FingerMoved(std::int64_t id, glm::vec2 windowFraction);
  void FingerUp(std::int64_t id, glm::vec2 windowFraction);
  // The release may never come once the window loses the focus: a held drag must not stay held.
  void FocusLost();
  // The pointer for the coming tick; what happened once (wheel, presses,
  // finger phases) is handed over only once.
  PointerState TakeTickState();
  std::vector<glm::vec2> TakeTaps();
  // What could scroll a list since the last call: wheel notches (up is positive)
  // and how far a held left button or a lone finger moved up, in pixels, at `at`.
  struct ListScroll {
    glm::vec2 at{0.0F};
    float wheel = 0.0F;
    float dragUp = 0.0F;
  };
  ListScroll TakeListScroll();
  // Zoom from the keyboard: as many wheel notches (positive zooms in).
  void AddWheel(float notches) { state_.wheel += notches * kWheelUnits; }

  static constexpr float kTapSlop = 12.0F;    // pixels a tap may wander
  static constexpr float kWheelUnits = 0.5F;  // camera height per wheel notch

 private:
  struct Finger {
    glm::vec2 position{0.0F};
    glm::vec2 last{0.0F};
    Touch::Phase phase = Touch::Phase::Began;
    bool ended = false;
  };
  glm::vec2 FromWindow(glm::vec2 point) const;
  glm::vec2 FromTouch(glm::vec2 fraction) const;

  glm::vec2 pixels_{1280.0F, 720.0F};
  glm::vec2 pointScale_{1.0F};  // drawable pixels per window point (high-DPI screens)
  PointerState state_;
  bool leftDown_ = false;
  glm::vec2 leftFrom_{0.0F};
  bool leftWandered_ = false;
  std::map<std::int64_t, Finger> fingers_;
  std::size_t mostFingers_ = 0;
  glm::vec2 fingerFrom_{0.0F};
  bool fingerWandered_ = false;
  std::vector<glm::vec2> taps_;
  ListScroll listScroll_;
};

}  // namespace cw::sdl
