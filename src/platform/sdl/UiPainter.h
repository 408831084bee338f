#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Engine.h"
#include "platform/Ui.h"
#include "platform/sdl/Atlas.h"
#include "platform/sdl/GpuAssets.h"
#include "platform/sdl/TextLayout.h"

namespace cw::sdl {

// A rectangle in screen pixels, from the bottom-left corner.
struct PixelRect {
  glm::vec2 min{0.0F};
  glm::vec2 size{0.0F};
  bool Contains(glm::vec2 p) const {
    return p.x >= min.x && p.y >= min.y && p.x < min.x + size.x && p.y < min.y + size.y;
  }
};

// Where an element lies inside its parent's rectangle; both in reference pixels.
PixelRect PlaceElement(const UiElement& element, const PixelRect& parent, bool narrow = false);
// The reference screen for a window: 720 high, as wide as the window's aspect.
glm::vec2 ReferenceScreen(glm::ivec2 pixels);

// Paints the screen-space interface over the board, children over their
// parents, and remembers what it painted so a press finds its button.
class UiPainter {
 public:
  UiPainter(Log& log, Fonts& fonts) : log_(log), fonts_(fonts) {}
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  bool Init();
  void Paint(Engine& engine, glm::ivec2 viewport);

  // The topmost shown, interactable button under a screen point (pixels from
  // the bottom-left), as painted in the last frame. Past a button's edge, the nearest one whose
  // target, grown to the smallest a finger can hit, holds the point, unless something painted over
  // that button covers the point.
  UiElement* ButtonAt(glm::vec2 point) const;
  // Where the topmost pressable button of that name was painted in the last frame (pixels from the bottom-left).
  std::optional<PixelRect> PaintedButton(std::string_view name) const;
  // That smallest target, in pixels on each side (0: each button is as large as it is painted).
  void SetSmallestTarget(float pixels) { smallestTarget_ = pixels; }
  // True when painted interface covers the point, so a tap there is not for the board.
  bool Covers(glm::vec2 point) const;
  // Moves the topmost scroll list under the point (pixels) so its content goes
  // up by `pixels` (negative: down), within its ends; false when none is there.
  bool ScrollAt(glm::vec2 point, float pixels);
  int LastDrawCalls() const { return drawCalls_; }

 private:
  struct Vertex {
    float x, y, u, v, r, g, b, a;
  };
  // A picture or a line of text in the atlas, dropped when unused for a while.
  struct Piece {
    std::optional<Atlas::Entry> entry;
    std::uint64_t usedFrame = 0;
  };
  struct Laid {
    TextBlock block;
    std::uint64_t usedFrame = 0;
  };
  struct Hit {
    PixelRect rect;
    Ref<Node> node;
    bool button = false;
    bool picture = false;  // pictures cover the board but let a press through to the button below
  };
  // A scroll list as painted: its rectangle in pixels and how far its content reaches past it.
  struct Scroller {
    PixelRect rect;
    Ref<Node> node;
    float range = 0.0F;  // reference pixels
  };

  void PaintNode(Node& node, const PixelRect& parent);
  void PaintChildren(Node& node, const PixelRect& rect);
  void PaintScrollList(Node& node, const UiElement& ui, const PixelRect& rect);
  void Scissor(const std::optional<PixelRect>& clip);
  void PaintFace(const UiElement& ui, const PixelRect& rect);
  void PaintFocus(const PixelRect& rect);
  void PaintSegments(const UiElement& ui, const PixelRect& rect);
  void PaintText(const UiElement& ui, const PixelRect& rect);
  void Quad(const PixelRect& rect, glm::vec2 uv0, glm::vec2 uv1, glm::vec4 color);
  void Quad(const Atlas::Entry& entry, const PixelRect& rect, glm::vec4 color) {
    Quad(rect, entry.uv0, entry.uv1, color);
  }
  void NineSlice(const Atlas::Entry& entry, const PixelRect& rect, glm::vec4 color);
  void Flush();
  // Places pixels in the atlas; when it is full it starts over (drawing what is queued first).
  bool PlaceWhite();
  std::optional<Atlas::Entry> Store(int w, int h, const unsigned char* rgba, int rowPixels);
  const Atlas::Entry* Sprite(const std::string& name);
  const Atlas::Entry* Line(const UiElement& ui, const std::string& line, int pixelSize);
  const TextBlock& LaidOut(const UiElement& ui, glm::vec2 box);

  Log& log_;
  Fonts& fonts_;
  GLuint program_ = 0;
  GLuint vao_ = 0;
  GLuint buffer_ = 0;
  GLint screenUniform_ = -1;
  Atlas atlas_;
  Atlas::Entry white_;  // flat rectangles sample this
  std::vector<Vertex> vertices_;
  std::vector<Hit> hits_;
  std::vector<Scroller> scrollers_;
  // What a scroll list lets show, in reference pixels; children wholly outside are not painted.
  std::optional<PixelRect> clip_;
  struct Cover {
    std::size_t index = 0;  // among the siblings
    PixelRect rect;
  };
  std::vector<Cover> covers_;
  std::unordered_map<std::string, Piece> pieces_;  // "s:" sprites and "t:" text lines
  std::unordered_map<std::string, Laid> layouts_;
  float scale_ = 1.0F;   // screen pixels per reference pixel
  bool narrow_ = false;  // this frame's screen takes the narrow placements
  float smallestTarget_ = 0.0F;
  glm::vec2 viewport_{1280.0F, 720.0F};
  std::uint64_t frame_ = 0;
  int drawCalls_ = 0;
  const Node* focus_ = nullptr;  // the keyboard's focus this frame
};

}  // namespace cw::sdl
