#pragma once

#include <glm/vec2.hpp>

namespace cw::sdl {

// What the renderer draws into and shows: a desktop window or a page's canvas.
class Surface {
 public:
  virtual ~Surface() = default;
  // In pixels: what GL draws.
  virtual glm::ivec2 DrawableSize() const = 0;
  // In the window system's points (CSS pixels in a page): what mouse positions count in.
  virtual glm::ivec2 PointSize() const = 0;
  virtual void Swap() = 0;
  virtual void ToggleFullscreen() {}
};

}  // namespace cw::sdl
