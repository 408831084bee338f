#pragma once

#include <glm/vec2.hpp>

#include "platform/sdl/Gl.h"

namespace cw::sdl {

// Where the board is drawn. A software rasteriser (and a phone's GPU) pays for every pixel of
// the board, so on a tall window it is drawn into an image of at most `kMaxLines` rows and
// stretched onto the window; the interface is then painted over it at full sharpness.
class SceneTarget {
 public:
  static constexpr int kMaxLines = 720;

  SceneTarget() = default;
  ~SceneTarget();
  SceneTarget(const SceneTarget&) = delete;
  SceneTarget& operator=(const SceneTarget&) = delete;

  // Binds what the board is drawn into for a window of `window` pixels; gives its size.
  glm::ivec2 Begin(glm::ivec2 window);
  // Puts the board on the window, if it was drawn apart, and binds the window again.
  void End(glm::ivec2 window);
  // The board's size for a window: the window's own up to kMaxLines rows, else scaled down.
  static glm::ivec2 SizeFor(glm::ivec2 window);

 private:
  void Release();
  GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0;
  GLuint program_ = 0, vao_ = 0;  // draws the board's image over the window
  glm::ivec2 size_{0};
  bool apart_ = false;
};

}  // namespace cw::sdl
