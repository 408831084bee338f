#include "platform/sdl/Atlas.h"

namespace cw::sdl {

namespace {
constexpr int kGap = 2;  // empty texels between pictures
}

std::optional<glm::ivec2> ShelfPacker::Place(int w, int h) {
  if (w <= 0 || h <= 0 || w > width_ || h > height_) return std::nullopt;
  // The lowest shelf that fits without wasting more than half its height.
  Shelf* best = nullptr;
  for (Shelf& s : shelves_) {
    if (h <= s.height && h * 2 > s.height && s.x + w <= width_ && (best == nullptr || s.height < best->height)) {
      best = &s;
    }
  }
  if (best == nullptr) {
    if (top_ + h > height_) return std::nullopt;
    shelves_.push_back({top_, h, 0});
    top_ += h + kGap;
    best = &shelves_.back();
  }
  const glm::ivec2 at(best->x, best->y);
  best->x += w + kGap;
  return at;
}

Atlas::~Atlas() {
  if (texture_ != 0) glDeleteTextures(1, &texture_);
}

void Atlas::Init() {
  // Allocated empty and cleared by the GL: uploading 16 MB of zeros cost a fifth of the first frame.
  texture_ = UploadTexture(kSide, kSide, nullptr, false);
  ClearTexture(texture_);
}

std::optional<Atlas::Entry> Atlas::Add(int w, int h, const unsigned char* rgba, int rowPixels) {
  const auto at = packer_.Place(w, h);
  if (!at) return std::nullopt;
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
  glTexSubImage2D(GL_TEXTURE_2D, 0, at->x, at->y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  const float side = static_cast<float>(kSide);
  Entry e;
  e.uv0 = glm::vec2(*at) / side;
  e.uv1 = (glm::vec2(*at) + glm::vec2(static_cast<float>(w), static_cast<float>(h))) / side;
  e.width = w;
  e.height = h;
  return e;
}

}  // namespace cw::sdl
