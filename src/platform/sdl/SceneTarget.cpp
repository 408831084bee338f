#include "platform/sdl/SceneTarget.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/vec4.hpp>
#include <iterator>

namespace cw::sdl {

namespace {
// The board's image over the whole window as two triangles of six vertices: llvmpipe takes its 8-bit span
// path only for a rectangle it recognises, never for one oversized triangle. All highp: a lowp sampler's
// 16-bit result and its conversion keep llvmpipe off that path too.
const char* const kVertex = R"(#version 300 es
uniform vec4 uCorners;  // the image's coordinates at the window's bottom left (xy) and top right (zw)
out vec2 vUv;
void main() {
  int i = gl_VertexID;
  vec2 corner = vec2(float(i == 1 || i == 2 || i == 4), float(i == 2 || i == 4 || i == 5));
  vUv = mix(uCorners.xy, uCorners.zw, corner);
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* const kFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
uniform highp sampler2D uBoard;
out vec4 fragColor;
void main() { fragColor = texture(uBoard, vUv); }
)";
// GL_EXT_texture_format_BGRA8888's format: llvmpipe's span path samples B8G8R8A8 images only.
constexpr GLenum kBgra = 0x80E1;
// Window pixels next to the drawn area that the stretch still blends some of it into (a texel and a half at
// 1.5x, rounded up).
constexpr int kStretchReach = 2;
// How far inside the image's edge texel centres the window's edge pixel centres land, in texels: enough that
// llvmpipe's 16.16 fixed-point reckoning of a tile's footprint never reaches past the image.
constexpr float kEdgeInset = 1.0F / 64.0F;
}  // namespace

bool DrawnArea::Reaches(const glm::mat4& clipFromBox, glm::vec3 low, glm::vec3 high) {
  // Clip space's six sides: -w <= x, y, z <= w inside. Per side, whether every corner so far lies past it.
  bool past[6] = {true, true, true, true, true, true};
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 at((corner & 1) != 0 ? high.x : low.x, (corner & 2) != 0 ? high.y : low.y,
                       (corner & 4) != 0 ? high.z : low.z);
    const glm::vec4 c = clipFromBox * glm::vec4(at, 1.0F);
    past[0] = past[0] && c.x < -c.w;
    past[1] = past[1] && c.x > c.w;
    past[2] = past[2] && c.y < -c.w;
    past[3] = past[3] && c.y > c.w;
    past[4] = past[4] && c.z < -c.w;
    past[5] = past[5] && c.z > c.w;
  }
  return std::none_of(std::begin(past), std::end(past), [](bool p) { return p; });
}

void DrawnArea::Cover(const glm::mat4& clipFromBox, glm::vec3 low, glm::vec3 high) {
  if (whole_) return;
  glm::vec2 boxLow(0.0F);
  glm::vec2 boxHigh(0.0F);
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 at((corner & 1) != 0 ? high.x : low.x, (corner & 2) != 0 ? high.y : low.y,
                       (corner & 4) != 0 ? high.z : low.z);
    const glm::vec4 clip = clipFromBox * glm::vec4(at, 1.0F);
    if (clip.w <= 1e-4F) {
      whole_ = true;
      return;
    }
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    boxLow = corner == 0 ? ndc : glm::min(boxLow, ndc);
    boxHigh = corner == 0 ? ndc : glm::max(boxHigh, ndc);
  }
  // A box off the picture draws nothing; one partly off it reaches only its edge.
  if (boxHigh.x < -1.0F || boxHigh.y < -1.0F || boxLow.x > 1.0F || boxLow.y > 1.0F) return;
  boxLow = glm::max(boxLow, glm::vec2(-1.0F));
  boxHigh = glm::min(boxHigh, glm::vec2(1.0F));
  const bool empty = low_.x > high_.x;
  low_ = empty ? boxLow : glm::min(low_, boxLow);
  high_ = empty ? boxHigh : glm::max(high_, boxHigh);
}

glm::ivec4 DrawnArea::Pixels(glm::ivec2 size, int margin) const {
  if (whole_) return {0, 0, size.x, size.y};
  if (low_.x > high_.x) return {0, 0, 0, 0};
  const glm::vec2 full(size);
  const glm::vec2 from = glm::floor((low_ * 0.5F + 0.5F) * full) - static_cast<float>(margin);
  const glm::vec2 to = glm::ceil((high_ * 0.5F + 0.5F) * full) + static_cast<float>(margin);
  const glm::ivec2 first = glm::clamp(glm::ivec2(from), glm::ivec2(0), size);
  const glm::ivec2 last = glm::clamp(glm::ivec2(to), glm::ivec2(0), size);
  return {first.x, first.y, last.x - first.x, last.y - first.y};
}

glm::vec4 SceneTarget::StretchCorners(glm::ivec2 image, glm::ivec2 window) {
  glm::vec2 first(0.0F);  // at the window's left and bottom edges
  glm::vec2 last(1.0F);   // at its right and top edges
  for (int axis = 0; axis < 2; ++axis) {
    if (image[axis] == window[axis] || image[axis] < 2 || window[axis] < 2) continue;  // 1:1 stays exact
    const auto texels = static_cast<float>(image[axis]);
    const auto pixels = static_cast<float>(window[axis]);
    // Texels a window pixel steps over, so that its first and last pixel centres fall a hair inside the
    // image's first and last texel centres.
    const float step = (texels - 1.0F - 2.0F * kEdgeInset) / (pixels - 1.0F);
    first[axis] = (0.5F + kEdgeInset - 0.5F * step) / texels;
    last[axis] = (0.5F + kEdgeInset + (pixels - 0.5F) * step) / texels;
  }
  // Top row first: the window's bottom edge reads the image's last rows.
  return {first.x, 1.0F - first.y, last.x, 1.0F - last.y};
}

SceneTarget::~SceneTarget() {
  Release();
  if (program_ != 0) glDeleteProgram(program_);
  if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
}

void SceneTarget::Release() {
  if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
  if (colour_ != 0) glDeleteTextures(1, &colour_);
  if (depth_ != 0) glDeleteRenderbuffers(1, &depth_);
  framebuffer_ = colour_ = depth_ = 0;
  size_ = glm::ivec2(0);
}

glm::ivec2 SceneTarget::SizeFor(glm::ivec2 window) {
  if (window.y <= kMaxLines) return window;
  const float scale = static_cast<float>(kMaxLines) / static_cast<float>(window.y);
  return {std::max(1, static_cast<int>(std::lround(static_cast<float>(window.x) * scale))), kMaxLines};
}

glm::ivec2 SceneTarget::Begin(glm::ivec2 window, glm::vec4 backdrop) {
  backdrop_ = backdrop;
  const glm::ivec2 size = Bind(window);
  glViewport(0, 0, size.x, size.y);
  glClearColor(backdrop.r, backdrop.g, backdrop.b, backdrop.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return size;
}

glm::ivec2 SceneTarget::Bind(glm::ivec2 window) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!windowChecked_) {
    GLint type = GL_NONE;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    windowDepth_ = type != GL_NONE;
    windowChecked_ = true;
  }
  const glm::ivec2 size = SizeFor(window);
  // A window without a depth buffer cannot hold the board, whatever its size.
  apart_ = size != window || !windowDepth_;
  if (!apart_) return window;
  if (size != size_) {
    const bool made =
        (HasExtension("GL_EXT_texture_format_BGRA8888") && Make(size, kBgra, kBgra)) || Make(size, GL_RGBA8, GL_RGBA);
    if (!made) {
      // Drawn straight onto the window then, at its full size (a last resort: with no depth test where the
      // window has no depth buffer).
      Release();
      apart_ = false;
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return window;
    }
    size_ = size;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return size_;
}

bool SceneTarget::Make(glm::ivec2 size, GLenum internalFormat, GLenum format) {
  Release();
  glGenTextures(1, &colour_);
  glBindTexture(GL_TEXTURE_2D, colour_);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), size.x, size.y, 0, format, GL_UNSIGNED_BYTE,
               nullptr);
  // Repeating, the window's edge rows would blend in the board's opposite edge.
  SampleLinearly(GL_TEXTURE_2D, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  // A driver may offer the format and still refuse to draw into it.
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return complete;
}

void SceneTarget::End(glm::ivec2 window, const DrawnArea& drawn) {
  if (!apart_) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, window.x, window.y);
  // The stretch is the dearest pass of a tall window, so it covers only what the board drew. Where the
  // window has no depth buffer, llvmpipe's span path stretches cheaper than it clears: the whole window.
  const glm::ivec4 area = windowDepth_ ? drawn.Pixels(window, kStretchReach) : glm::ivec4(0, 0, window.x, window.y);
  const bool whole = area == glm::ivec4(0, 0, window.x, window.y);
  if (!whole) {
    glClearColor(backdrop_.r, backdrop_.g, backdrop_.b, backdrop_.a);
    glClear(GL_COLOR_BUFFER_BIT);
    if (area.z == 0 || area.w == 0) return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(area.x, area.y, area.z, area.w);
  }
  Stretch(window);
  glDisable(GL_SCISSOR_TEST);
}

void SceneTarget::Stretch(glm::ivec2 window) {
  // A plain textured draw: a software rasteriser's blit path costs twice as much for the same pixels.
  if (!linkTried_) {
    // Once: a driver that cannot link it is not asked again every frame.
    linkTried_ = true;
    Log quiet;
    program_ = LinkProgram(kVertex, kFragment, "board image", quiet);
    if (program_ != 0) {
      glGenVertexArrays(1, &vao_);
      glUseProgram(program_);
      glUniform1i(glGetUniformLocation(program_, "uBoard"), 0);  // the sampler reads unit 0 from now on
      cornersUniform_ = glGetUniformLocation(program_, "uCorners");
    }
  }
  if (program_ == 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    // The image keeps its top row first: read from its last row up.
    glBlitFramebuffer(0, size_.y, size_.x, 0, 0, 0, window.x, window.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return;
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glUseProgram(program_);
  const glm::vec4 corners = StretchCorners(size_, window);
  glUniform4f(cornersUniform_, corners.x, corners.y, corners.z, corners.w);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, colour_);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glBindVertexArray(0);
}

}  // namespace cw::sdl
