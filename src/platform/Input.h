#pragma once

#include <glm/vec2.hpp>
#include <string>
#include <variant>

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

}  // namespace cw
