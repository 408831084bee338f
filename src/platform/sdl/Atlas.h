#pragma once

#include <glm/vec2.hpp>
#include <optional>
#include <vector>

#include "platform/sdl/Gl.h"

namespace cw::sdl {

// Where pictures go in one big texture, shelf by shelf: the interface then
// draws in one call instead of one per picture, which a software rasteriser
// pays for dearly.
class ShelfPacker {
 public:
  ShelfPacker(int width, int height) : width_(width), height_(height) {}
  // The top-left corner for a w×h picture; nothing when the sheet is full.
  std::optional<glm::ivec2> Place(int w, int h);
  void Clear() {
    shelves_.clear();
    top_ = 0;
  }

 private:
  struct Shelf {
    int y = 0;
    int height = 0;
    int x = 0;
  };
  int width_;
  int height_;
  int top_ = 0;
  std::vector<Shelf> shelves_;
};

// The texture behind a ShelfPacker. Pictures keep a clear gap around them, so
// filtering at their edges only ever reaches transparent texels.
class Atlas {
 public:
  static constexpr int kSide = 2048;
  struct Entry {
    glm::vec2 uv0{0.0F};  // top-left
    glm::vec2 uv1{0.0F};  // bottom-right
    int width = 0;
    int height = 0;
  };

  Atlas() : packer_(kSide, kSide) {}
  ~Atlas();
  Atlas(const Atlas&) = delete;
  Atlas& operator=(const Atlas&) = delete;

  void Init();
  GLuint Texture() const { return texture_; }
  // Copies RGBA rows (`rowPixels` apart) into a free spot; nothing when full.
  std::optional<Entry> Add(int w, int h, const unsigned char* rgba, int rowPixels);
  // Forgets everything placed: every entry handed out before is void.
  void Clear() { packer_.Clear(); }

 private:
  GLuint texture_ = 0;
  ShelfPacker packer_;
};

}  // namespace cw::sdl
