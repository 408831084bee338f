/*
 * Turns a screen point into the board cell under it, and a world point into its place on the
 * screen, for a pinhole camera turned about the x axis only. CellAt takes the ray from ScreenRay
 * and cuts it with a level plane, while WorldToScreen undoes the pitch and divides by depth. Both
 * ways share the same pitch sign and half-angle tangent, so a change to one needs its inverse in
 * the other.
 */
#include "board/TapPicking.h"

#include <cmath>

namespace cw {

namespace {
constexpr float kTapPlaneHeight = 0.037F;  // the tiles' interface layer

// Rotates about x, so at 60 degrees forward (0, 0, 1) becomes about (0, -0.87, 0.5), which points
// down.
glm::vec3 Pitch(glm::vec3 v, float degrees) {
  const float p = degrees * 3.14159265358979F / 180.0F;
  return {v.x, v.y * std::cos(p) - v.z * std::sin(p), v.y * std::sin(p) + v.z * std::cos(p)};
}
}  // namespace

glm::vec3 ScreenRay(const CameraView& view, glm::vec2 screenPoint) {
  const float aspect = view.screenSize.x / view.screenSize.y;
  const float tanHalf = std::tan(view.verticalFovDegrees * 3.14159265358979F / 360.0F);
  const float nx = 2.0F * screenPoint.x / view.screenSize.x - 1.0F;
  const float ny = 2.0F * screenPoint.y / view.screenSize.y - 1.0F;
  // Looking along +z before the pitch; up is +y, right is +x.
  return Pitch(glm::vec3(nx * tanHalf * aspect, ny * tanHalf, 1.0F), view.pitchDegrees);
}

std::optional<glm::vec2> WorldToScreen(const CameraView& view, glm::vec3 world) {
  const glm::vec3 local = Pitch(world - view.position, -view.pitchDegrees);
  if (local.z <= 0.0F) return std::nullopt;
  const float aspect = view.screenSize.x / view.screenSize.y;
  const float tanHalf = std::tan(view.verticalFovDegrees * 3.14159265358979F / 360.0F);
  const float nx = local.x / local.z / (tanHalf * aspect);
  const float ny = local.y / local.z / tanHalf;
  return glm::vec2((nx + 1.0F) * 0.5F * view.screenSize.x, (ny + 1.0F) * 0.5F * view.screenSize.y);
}

std::optional<TapCell> CellAt(const CameraView& view, glm::vec2 screenPoint, int size) {
  const glm::vec3 d = ScreenRay(view, screenPoint);
  if (d.y >= 0.0F) return std::nullopt;  // above the horizon
  // The ray is not unit length, but t scales that same vector, so no normalising is needed.
  const float t = (kTapPlaneHeight - view.position.y) / d.y;
  const glm::vec3 hit = view.position + d * t;
  // Tile [i][j] covers x from j - 1 to j and z from i to i + 1.
  const int column = static_cast<int>(std::floor(hit.x)) + 1;
  const int row = static_cast<int>(std::floor(hit.z));
  if (row < 0 || row >= size || column < 0 || column >= size) return std::nullopt;
  return TapCell{row, column};
}

glm::vec3 CellCentre(TapCell cell) {
  return {static_cast<float>(cell.x) - 0.5F, kTapPlaneHeight, static_cast<float>(cell.z) + 0.5F};
}

}  // namespace cw
