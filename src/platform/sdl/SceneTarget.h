#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/sdl/Gl.h"

namespace cw::sdl {

// The part of the picture the board's drawing reaches, from the boxes it draws as the camera sees them.
// Outside it the board's image holds its backdrop alone, which a clear paints far cheaper than a stretch.
class DrawnArea {
 public:
  // Takes in the box from `low` to `high` as `clipFromBox` (the camera's view-projection times the box's
  // model) puts it on screen. A box reaching behind the camera may land anywhere: the whole picture then.
  void Cover(const glm::mat4& clipFromBox, glm::vec3 low, glm::vec3 high);
  // Whether any of that box can land on the picture: not when all its corners lie past the same side of
  // the camera's view (behind it and past its far end included).
  static bool Reaches(const glm::mat4& clipFromBox, glm::vec3 low, glm::vec3 high);
  // Pixels of a picture of `size` as GL counts them (x and y from the bottom left, width, height), grown by
  // `margin` on every side and kept inside the picture; zero width and height when nothing was drawn.
  glm::ivec4 Pixels(glm::ivec2 size, int margin) const;

 private:
  glm::vec2 low_{1.0F}, high_{-1.0F};  // normalised device coordinates; low above high while empty
  bool whole_ = false;
};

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

  // Binds what the board is drawn into for a window of `window` pixels, cleared to `backdrop`; gives its size.
  glm::ivec2 Begin(glm::ivec2 window, glm::vec4 backdrop);
  // Puts the board on the window, if it was drawn apart, and binds the window again. Only `drawn` is
  // stretched; the rest of the window gets the backdrop.
  void End(glm::ivec2 window, const DrawnArea& drawn);
  // The board's size for a window: the window's own up to kMaxLines rows, else scaled down.
  static glm::ivec2 SizeFor(glm::ivec2 window);
  // Whether the board is being drawn into its own image, which keeps its top row first: the window's rows
  // run from the top in memory, and llvmpipe's stretch keeps the image rows it last read only while both run
  // the same way (the other way round it reads every row twice).
  bool TopRowFirst() const { return apart_; }
  // The image's texture coordinates at the window's bottom-left (xy) and top-right (zw) corners when an
  // `image` kept top row first is stretched over a `window`. Bilinear filtering at the window's edge would
  // reach past the image (clamped there), which sends llvmpipe's span path to its slow per-texel clamping
  // fetch in every tile along the edge; so the edge pixels sample the edge texels' centres instead. A 1:1
  // copy stays exact.
  static glm::vec4 StretchCorners(glm::ivec2 image, glm::ivec2 window);

 private:
  glm::ivec2 Bind(glm::ivec2 window);
  // Makes the board's image and depth buffer in `internalFormat`; false when the driver cannot draw into it.
  bool Make(glm::ivec2 size, GLenum internalFormat, GLenum format);
  void Stretch(glm::ivec2 window);
  void Release();
  GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0;
  GLuint program_ = 0, vao_ = 0;  // draws the board's image over the window
  GLint cornersUniform_ = -1;
  bool linkTried_ = false;
  glm::ivec2 size_{0};
  glm::vec4 backdrop_{0.0F};
  bool apart_ = false;
  bool windowChecked_ = false, windowDepth_ = false;  // whether the window has a depth buffer of its own
};

}  // namespace cw::sdl
