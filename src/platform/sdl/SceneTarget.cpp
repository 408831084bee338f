#include "platform/sdl/SceneTarget.h"

#include <algorithm>
#include <cmath>

namespace cw::sdl {

namespace {
// One triangle over the whole window, sampling the board's image.
const char* const kVertex = R"(#version 300 es
out vec2 vUv;
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = corner;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* const kFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uBoard;
out vec4 fragColor;
void main() { fragColor = texture(uBoard, vUv); }
)";
}  // namespace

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

glm::ivec2 SceneTarget::Begin(glm::ivec2 window) {
  const glm::ivec2 size = SizeFor(window);
  apart_ = size != window;
  if (!apart_) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return window;
  }
  if (size != size_) {
    Release();
    glGenTextures(1, &colour_);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      // Drawn straight onto the window then, at its full size.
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

void SceneTarget::End(glm::ivec2 window) {
  if (!apart_) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, window.x, window.y);
  // A plain textured draw: a software rasteriser's blit path costs twice as much for the same pixels.
  if (program_ == 0) {
    Log quiet;
    program_ = LinkProgram(kVertex, kFragment, "board image", quiet);
    glGenVertexArrays(1, &vao_);
  }
  if (program_ == 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, window.x, window.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return;
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glUseProgram(program_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, colour_);
  glUniform1i(glGetUniformLocation(program_, "uBoard"), 0);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

}  // namespace cw::sdl
