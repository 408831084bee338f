/*
 * Creates the WebGL 2 context on the page's canvas and sizes its drawing buffer. Open makes the
 * context current and runs Fit once, so the sizes are valid before the first frame.
 */
#include "platform/web/WebSurface.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

#include "platform/sdl/Gl.h"

namespace cw::web {

namespace {

// A drawing buffer this large costs more than it shows; past it the canvas is scaled up.
constexpr double kMostPixels = 3840.0 * 2160.0;

}  // namespace

std::unique_ptr<WebSurface> WebSurface::Open(const char* canvasSelector, Log& log, std::string& error) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;
  attributes.premultipliedAlpha = EM_FALSE;
  attributes.preserveDrawingBuffer = EM_FALSE;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(canvasSelector, &attributes);
  // Emscripten reports failure as zero or a negative code, so only positive handles are kept and
  // later destroyed.
  if (context <= 0) {
    error = "this browser gives no WebGL 2 (error " + std::to_string(static_cast<int>(context)) + ")";
    return nullptr;
  }
  emscripten_webgl_make_context_current(context);
  std::unique_ptr<WebSurface> surface(new WebSurface());
  surface->selector_ = canvasSelector;
  surface->context_ = static_cast<int>(context);
  surface->Fit();
  sdl::LogDriver(log);
  return surface;
}

WebSurface::~WebSurface() {
  if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

void WebSurface::Fit() {
  double cssW = 0.0;
  double cssH = 0.0;
  emscripten_get_element_css_size(selector_.c_str(), &cssW, &cssH);
  // At least 1, so a hidden canvas of size 0 does not divide by zero in the ratio below.
  cssW = std::max(cssW, 1.0);
  cssH = std::max(cssH, 1.0);
  ratio_ = std::max(emscripten_get_device_pixel_ratio(), 0.5);
  // Lowers the ratio until the buffer fits kMostPixels: 2560×1440 at ratio 2 is limited to 1.5,
  // giving 3840×2160.
  ratio_ = std::min(ratio_, std::sqrt(kMostPixels / (cssW * cssH)));
  const glm::ivec2 pixels(static_cast<int>(std::lround(cssW * ratio_)), static_cast<int>(std::lround(cssH * ratio_)));
  points_ = glm::ivec2(static_cast<int>(std::lround(cssW)), static_cast<int>(std::lround(cssH)));
  // Setting a canvas's size clears its buffer even when the size is the same, so it is done only
  // on a change.
  if (pixels != pixels_) {
    pixels_ = glm::max(pixels, glm::ivec2(1));
    emscripten_set_canvas_element_size(selector_.c_str(), pixels_.x, pixels_.y);
  }
}

}  // namespace cw::web
