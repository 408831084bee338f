#pragma once

#include <glm/vec2.hpp>
#include <string>
#include <variant>
#include <vector>

namespace cw {

// Input as the core receives it, already resolved by the window (or written by
// a replay): a tap on a board cell, a press of a named button, and the raw
// pointer gestures the camera reads.
struct TapCell {
  int z = 0;
  int x = 0;
};

struct PressButton {
  std::string name;
};

struct PointerWheel {
  float delta = 0.0F;
};

struct PointerDrag {
  glm::vec2 from{0.0F};
  glm::vec2 to{0.0F};
  bool began = false;
  bool ended = false;
};

using InputEvent = std::variant<TapCell, PressButton, PointerWheel, PointerDrag>;

// The pointer as the window saw it during the current tick: what the camera reads.
struct Touch {
  enum class Phase { Began, Moved, Stationary, Ended };
  glm::vec2 position{0.0F};
  glm::vec2 deltaPosition{0.0F};  // movement since the last frame
  Phase phase = Phase::Stationary;
};

struct PointerState {
  bool mousePresent = true;
  float wheel = 0.0F;            // the "Mouse ScrollWheel" axis
  bool rightButtonDown = false;  // went down this tick
  bool rightButtonHeld = false;
  glm::vec2 position{0.0F};
  std::vector<Touch> touches;
};

}  // namespace cw
