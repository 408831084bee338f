#pragma once

#include <memory>
#include <string>

#include "platform/Log.h"
#include "platform/sdl/Surface.h"

namespace cw::web {

// The page's canvas with a WebGL 2 context (OpenGL ES 3.0 to the renderer). The canvas takes its size from the
// page's style; its drawing buffer follows at the device's pixel ratio, so phones draw at their full resolution.
class WebSurface final : public sdl::Surface {
 public:
  // Null, with the reason, when the browser gives no WebGL 2.
  static std::unique_ptr<WebSurface> Open(const char* canvasSelector, Log& log, std::string& error);
  ~WebSurface() override;
  WebSurface(const WebSurface&) = delete;
  WebSurface& operator=(const WebSurface&) = delete;

  // Brings the drawing buffer to the canvas's size on the page; call once a frame before drawing.
  void Fit();
  glm::ivec2 DrawableSize() const override { return pixels_; }
  glm::ivec2 PointSize() const override { return points_; }
  void Swap() override {}  // the browser shows the frame when the animation callback returns
  double PixelRatio() const { return ratio_; }

 private:
  WebSurface() = default;
  std::string selector_;
  int context_ = 0;
  glm::ivec2 pixels_{1, 1};
  glm::ivec2 points_{1, 1};
  double ratio_ = 1.0;
};

}  // namespace cw::web
