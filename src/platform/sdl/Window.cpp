#include "platform/sdl/Window.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <vector>

#include "platform/sdl/Gl.h"
#include "platform/sdl/SceneTarget.h"

namespace cw::sdl {

std::unique_ptr<Window> Window::Open(const Options& options, Log& log, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display to open a window on (") + SDL_GetError() + ")";
    return nullptr;
  }
  // With no display SDL settles on a driver that shows nothing: a window there would play unseen for ever and
  // hold the profile. Only an off-screen picture may be drawn on it.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!options.hidden && driver != nullptr &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    error = std::string("no display to open a window on (SDL found only its \"") + driver +
            "\" video driver; DISPLAY or WAYLAND_DISPLAY names the display)";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // A window opened taller than the board's image gets no depth buffer: llvmpipe draws a framebuffer
  // without one in 8-bit spans, many times cheaper for the board's stretch, and the board has a depth
  // buffer of its own (SceneTarget). One the board fits keeps it, so the board is drawn straight onto it
  // without a copy. Either kind still draws right at any size it is resized to later.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, options.size.y > SceneTarget::kMaxLines ? 0 : 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  std::unique_ptr<Window> w(new Window());
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.size.x,
                                options.size.y, flags);
  if (w->window_ == nullptr) {
    error = std::string("the window does not open (") + SDL_GetError() + ")";
    return nullptr;
  }
  SDL_SetWindowMinimumSize(w->window_, 480, 320);
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (w->context_ == nullptr) {
    error = std::string("OpenGL ES 3.0 is not available (") + SDL_GetError() + ")";
    return nullptr;
  }
  int major = 0;
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
  if (major < 3) {
    error = "OpenGL ES 3.0 is not available (the driver gave version " + std::to_string(major) + ")";
    return nullptr;
  }
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  LogDriver(log);
  return w;
}

Window::~Window() {
  if (offscreen_ != 0) {
    glDeleteFramebuffers(1, &offscreen_);
    glDeleteRenderbuffers(1, &offscreenColor_);
    glDeleteRenderbuffers(1, &offscreenDepth_);
  }
  if (context_ != nullptr) SDL_GL_DeleteContext(context_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 Window::DrawableSize() const {
  if (offscreen_ != 0) return offscreenSize_;
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

glm::ivec2 Window::PointSize() const {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

void Window::Swap() {
  if (offscreen_ == 0) SDL_GL_SwapWindow(window_);
}

void Window::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool Window::UseOffscreen(glm::ivec2 size, std::string& error) {
  glGenFramebuffers(1, &offscreen_);
  glBindFramebuffer(GL_FRAMEBUFFER, offscreen_);
  glGenRenderbuffers(1, &offscreenColor_);
  glBindRenderbuffer(GL_RENDERBUFFER, offscreenColor_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, offscreenColor_);
  glGenRenderbuffers(1, &offscreenDepth_);
  glBindRenderbuffer(GL_RENDERBUFFER, offscreenDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, offscreenDepth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "the off-screen image cannot be made";
    return false;
  }
  offscreenSize_ = size;
  return true;
}

std::vector<unsigned char> Window::ReadPixels(glm::ivec2 size) const {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL reads bottom row first.
  const std::size_t row = static_cast<std::size_t>(size.x) * 4;
  std::vector<unsigned char> flipped(pixels.size());
  for (int y = 0; y < size.y; ++y) {
    std::memcpy(&flipped[static_cast<std::size_t>(y) * row], &pixels[static_cast<std::size_t>(size.y - 1 - y) * row],
                row);
  }
  return flipped;
}

bool SavePng(const std::string& path, glm::ivec2 size, const std::vector<unsigned char>& rgba, std::string& error) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(rgba.data()), size.x, size.y, 32,
                                                            size.x * 4, SDL_PIXELFORMAT_ABGR8888);
  if (surface == nullptr) {
    error = SDL_GetError();
    return false;
  }
  const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
  if (!ok) error = IMG_GetError();
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace cw::sdl
