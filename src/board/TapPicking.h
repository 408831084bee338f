#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>

#include "platform/Input.h"

namespace cw {

// What the board camera sees: where it is, how it is pitched, and its lens.
// Screen points count from the bottom-left corner in pixels.
struct CameraView {
  glm::vec3 position{0.0F};
  float pitchDegrees = 60.0F;  // about x: positive looks down
  float verticalFovDegrees = 60.0F;
  glm::vec2 screenSize{1280.0F, 720.0F};
};

// The direction of the ray through a screen point.
glm::vec3 ScreenRay(const CameraView& view, glm::vec2 screenPoint);
// Where a world point shows on the screen (nothing when it is behind the camera).
std::optional<glm::vec2> WorldToScreen(const CameraView& view, glm::vec3 world);
// The board cell whose tap target (a plane just above the floor) lies under
// the screen point, on a board of side `size`; nothing off the board.
std::optional<TapCell> CellAt(const CameraView& view, glm::vec2 screenPoint, int size);
// The middle of a cell's tap target: where a tap on the cell lands surest.
glm::vec3 CellCentre(TapCell cell);

}  // namespace cw
