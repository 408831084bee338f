#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <glm/vec2.hpp>
#include <map>
#include <vector>

#include "platform/Input.h"

namespace cw::sdl {

// Turns the window's mouse and touch events into what the core reads each
// tick (the camera's pointer state) and into taps: a press released where it
// began, by the left mouse button or by a single finger. Screen points count
// in pixels from the bottom-left corner, as the core's are.
class PointerInput {
 public:
  void SetViewport(glm::ivec2 pixels, glm::ivec2 windowPoints);
  void Handle(const SDL_Event& event);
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
  glm::vec2 FromWindow(int x, int y) const;
  glm::vec2 FromTouch(float x, float y) const;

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
