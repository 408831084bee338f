#pragma once

#include <glm/vec2.hpp>
#include <memory>
#include <string>

#include "platform/Log.h"
#include "platform/sdl/Surface.h"

struct SDL_Window;

namespace cw::sdl {

// The game's window with its OpenGL ES 3.0 context. Opening reports why it
// could not (no display, no GL ES 3.0) instead of failing later.
class Window final : public Surface {
 public:
  struct Options {
    std::string title = "Cryptwake";
    glm::ivec2 size{1280, 720};
    bool hidden = false;  // screenshots draw off screen, also where there is no display
    bool vsync = true;
  };

  static std::unique_ptr<Window> Open(const Options& options, Log& log, std::string& error);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* Handle() const { return window_; }
  glm::ivec2 DrawableSize() const override;
  glm::ivec2 PointSize() const override;
  void Swap() override;
  void ToggleFullscreen() override;
  // Drawing into an off-screen image of the given size instead of the window (screenshots).
  bool UseOffscreen(glm::ivec2 size, std::string& error);
  // Reads what was drawn, top row first, RGBA.
  std::vector<unsigned char> ReadPixels(glm::ivec2 size) const;

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  unsigned offscreen_ = 0;
  unsigned offscreenColor_ = 0;
  unsigned offscreenDepth_ = 0;
  glm::ivec2 offscreenSize_{0};
  bool fullscreen_ = false;
};

// Writes RGBA pixels (top row first) as a PNG; false with the reason when it cannot.
bool SavePng(const std::string& path, glm::ivec2 size, const std::vector<unsigned char>& rgba, std::string& error);

}  // namespace cw::sdl
