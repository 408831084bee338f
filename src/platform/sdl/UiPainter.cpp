/*
 * Draws a tree of interface nodes as textured triangles in OpenGL ES and answers which button or
 * list lies under a point. Paint walks the roots, places each element in its parent's rectangle in
 * reference pixels, and queues quads that share one atlas texture; the queue goes to the GPU when
 * a clip changes, the atlas fills up or the frame ends. The same walk records hits and scroll
 * lists in paint order, and the queries read those records, so they answer for the last painted
 * frame. Init has to succeed before the first Paint, with the GL context current.
 */
#include "platform/sdl/UiPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "presentation/Art.h"

namespace cw::sdl {

namespace {

// Positions arrive in screen pixels from the bottom-left and become clip coordinates: on a screen
// 1280 wide, x = 640 gives 0 and x = 1280 gives 1. GLSL wants #version on the first line, so the
// raw string starts with it directly.
const char* const kVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr float kSliceCorner = 16.0F;       // the corner of a 9-sliced ui_ sprite, texture and reference pixels
constexpr std::uint64_t kKeptFrames = 600;  // about ten seconds unseen, then a piece goes

}  // namespace

glm::vec2 ReferenceScreen(glm::ivec2 pixels) { return cw::ReferenceScreen(glm::vec2(pixels)); }

PixelRect PlaceElement(const UiElement& element, const PixelRect& parent, bool narrow) {
  // For a stretched element the offset is a margin on every side: offset (10, 5) in a 100 x 50
  // parent leaves 80 x 40. Anchor, pivot and size play no part.
  if (element.stretch) return {parent.min + element.offset, parent.size - 2.0F * element.offset};
  const UiPlacement place = narrow && element.narrow
                                ? *element.narrow
                                : UiPlacement{element.anchor, element.pivot, element.offset, element.size};
  // The anchor picks a point in the parent as a fraction, and the pivot says which point of the
  // element lands there. With both at (0.5, 0.5), no offset and size 200 x 100 in a 1280 x 720
  // parent, the point is (640, 360) and the corner (540, 310).
  const glm::vec2 point = parent.min + place.anchor * parent.size + place.offset;
  return {point - place.pivot * place.size, place.size};
}

UiPainter::~UiPainter() {
  if (buffer_ != 0) glDeleteBuffers(1, &buffer_);
  if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
  if (program_ != 0) glDeleteProgram(program_);
}

bool UiPainter::Init() {
  program_ = LinkProgram(kVertex, kTintedTextureFragment, "interface", log_);
  if (program_ == 0) return false;
  screenUniform_ = glGetUniformLocation(program_, "uScreen");
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &buffer_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  // The byte offsets below follow the field order of Vertex: position at 0, uv at 8, colour at 16,
  // 32 bytes in all. Each pointer call stores the bound buffer in the vertex array, so Flush binds
  // the buffer only to upload.
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
  glBindVertexArray(0);
  atlas_.Init();
  // The white patch goes into the atlas, so this has to come after atlas_.Init.
  return PlaceWhite();
}

// Sends the queued triangles as one draw call and empties the queue. It relies on the program,
// vertex array and scissor set at that moment, so state that affects queued quads may change only
// after a Flush.
void UiPainter::Flush() {
  if (vertices_.empty()) return;
  glBindTexture(GL_TEXTURE_2D, atlas_.Texture());
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
  ++drawCalls_;
  vertices_.clear();
}

bool UiPainter::PlaceWhite() {
  const std::vector<unsigned char> patch(4 * 4 * 4, 255);
  const auto entry = atlas_.Add(4, 4, patch.data(), 4);
  if (!entry) return false;
  // Sampled at its middle only, so no filtering ever reaches the gap around it.
  white_ = *entry;
  // Both corners collapse to one point, so each pixel of a flat rectangle reads the same white
  // texel and shows the vertex colour.
  white_.uv0 = white_.uv1 = (entry->uv0 + entry->uv1) * 0.5F;
  return true;
}

std::optional<Atlas::Entry> UiPainter::Store(int w, int h, const unsigned char* rgba, int rowPixels) {
  // Starting over makes every Entry pointer handed out before invalid, since pieces_ is cleared.
  // Use such a pointer before the next call that may store something. Layouts survive because they
  // hold no atlas places. A picture too large even for the empty atlas yields nullopt.
  if (auto entry = atlas_.Add(w, h, rgba, rowPixels)) return entry;
  // Full: what is queued is drawn from the old sheet, then everything is placed anew.
  Flush();
  atlas_.Clear();
  pieces_.clear();
  // The white patch lost its place with the rest, and flat rectangles queued from here on need its
  // new coordinates.
  PlaceWhite();
  return atlas_.Add(w, h, rgba, rowPixels);
}

const Atlas::Entry* UiPainter::Sprite(const std::string& name) {
  const std::string key = "s:" + name;
  auto it = pieces_.find(key);
  if (it == pieces_.end()) {
    Piece piece;
    // A missing texture is kept as a piece without an entry, so the warning is logged once and not
    // in every frame, until the piece is dropped.
    if (auto image = art::BuildTexture(name)) {
      piece.entry = Store(image->width, image->height, image->rgba.data(), image->width);
    } else {
      log_.Warning("art: no texture named \"" + name + "\"; the picture is not drawn");
    }
    // Inserted only after Store, which may have cleared pieces_; a piece put in earlier would be
    // lost and its iterator left dangling.
    it = pieces_.emplace(key, std::move(piece)).first;
  }
  it->second.usedFrame = frame_;
  return it->second.entry ? &*it->second.entry : nullptr;
}

void UiPainter::Quad(const PixelRect& r, glm::vec2 uv0, glm::vec2 uv1, glm::vec4 c) {
  if (r.size.x <= 0.0F || r.size.y <= 0.0F || c.a <= 0.0F) return;
  // In pixels: uv0 is the top-left of the picture, shown at the rectangle's top.
  const float x0 = r.min.x * scale_;
  const float y0 = r.min.y * scale_;
  const float x1 = (r.min.x + r.size.x) * scale_;
  const float y1 = (r.min.y + r.size.y) * scale_;
  // The corners run top-left, top-right, bottom-right, bottom-left. Screen y grows upward while
  // uv0 marks the picture's top, so y1 goes with uv0.y.
  const Vertex a{x0, y1, uv0.x, uv0.y, c.r, c.g, c.b, c.a};
  const Vertex b{x1, y1, uv1.x, uv0.y, c.r, c.g, c.b, c.a};
  const Vertex d{x1, y0, uv1.x, uv1.y, c.r, c.g, c.b, c.a};
  const Vertex e{x0, y0, uv0.x, uv1.y, c.r, c.g, c.b, c.a};
  vertices_.insert(vertices_.end(), {a, b, d, a, d, e});
}

void UiPainter::NineSlice(const Atlas::Entry& entry, const PixelRect& r, glm::vec4 color) {
  // Corners shrink when the rectangle has no room for two of them: at 100 x 20 they are drawn 10
  // high and wide instead of 16. The middle row is then 0 high, and Quad drops it.
  const float corner = std::min({kSliceCorner, r.size.x * 0.5F, r.size.y * 0.5F});
  const glm::vec2 span = entry.uv1 - entry.uv0;
  // The corner's share of the sprite, turned into atlas coordinates: for a sprite 64 wide that
  // spans 0.125 of the atlas, 16 / 64 * 0.125 = 0.03125.
  const float cu = kSliceCorner / static_cast<float>(entry.width) * span.x;
  const float cv = kSliceCorner / static_cast<float>(entry.height) * span.y;
  const float xs[4] = {r.min.x, r.min.x + corner, r.min.x + r.size.x - corner, r.min.x + r.size.x};
  const float ys[4] = {r.min.y + r.size.y, r.min.y + r.size.y - corner, r.min.y + corner, r.min.y};  // top down
  const float us[4] = {entry.uv0.x, entry.uv0.x + cu, entry.uv1.x - cu, entry.uv1.x};
  const float vs[4] = {entry.uv0.y, entry.uv0.y + cv, entry.uv1.y - cv, entry.uv1.y};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // ys runs from the top down, so the cell's lower edge is ys[row + 1]. That keeps row 0
      // paired with the top of the picture in vs.
      const PixelRect cell{{xs[col], ys[row + 1]}, {xs[col + 1] - xs[col], ys[row] - ys[row + 1]}};
      Quad(cell, {us[col], vs[row]}, {us[col + 1], vs[row + 1]}, color);
    }
  }
}

// The keyboard's focus: a light frame just outside the button.
void UiPainter::PaintFocus(const PixelRect& rect) {
  constexpr float kGap = 4.0F;
  constexpr float kWidth = 3.0F;
  const glm::vec4 colour(1.0F, 0.94F, 0.7F, 0.95F);
  // The frame starts 7 outside the button, a gap of 4 and a line of 3, so a 100 x 40 button gets a
  // frame of 114 x 54.
  const glm::vec2 lo = rect.min - glm::vec2(kGap + kWidth);
  const glm::vec2 size = rect.size + glm::vec2(2.0F * (kGap + kWidth));
  Quad(white_, {lo, {size.x, kWidth}}, colour);
  Quad(white_, {{lo.x, lo.y + size.y - kWidth}, {size.x, kWidth}}, colour);
  Quad(white_, {lo, {kWidth, size.y}}, colour);
  Quad(white_, {{lo.x + size.x - kWidth, lo.y}, {kWidth, size.y}}, colour);
}

void UiPainter::PaintFace(const UiElement& ui, const PixelRect& rect) {
  glm::vec4 color = ui.color.ToVec4();
  if (ui.kind == UiKind::Button && !ui.interactable) color = DisabledTint(color);
  if (ui.kind == UiKind::Slider) {
    // A slider is a darkened track over the full width with the fill on top. A value of 0.25 on a
    // track 200 wide fills 50; at 0 the fill has no width and Quad skips it.
    Quad(white_, rect, glm::vec4(glm::vec3(color) * 0.35F, color.a));
    const PixelRect fill{rect.min, {rect.size.x * std::clamp(ui.value, 0.0F, 1.0F), rect.size.y}};
    Quad(white_, fill, color);
    return;
  }
  if (color.a <= 0.0F) return;  // a container: it only groups and places (every pixel costs)
  if (!ui.sprite.IsSet()) {
    // For a text element the colour belongs to its letters, which PaintText draws, so it gets no
    // background here.
    if (ui.kind != UiKind::Text) Quad(white_, rect, color);
    return;
  }
  const Atlas::Entry* sprite = Sprite(ui.sprite.Name());
  if (sprite == nullptr) return;
  // Names that begin with "ui_" keep their corners unstretched; other sprites are stretched whole.
  if (ui.sprite.Name().rfind("ui_", 0) == 0) {
    NineSlice(*sprite, rect, color);
  } else {
    Quad(*sprite, rect, color);
  }
}

const Atlas::Entry* UiPainter::Line(const UiElement& ui, const std::string& line, int pixelSize) {
  // The key holds font, pixel size and line, as in "t:Name|24|Hello". Colour is left out because
  // the letters are stored white and tinted when drawn, so one stored picture serves every colour.
  std::string key = "t:";
  key += ui.font.IsSet() ? ui.font.Name() : std::string();
  key += '|';
  key += std::to_string(pixelSize);
  key += '|';
  key += line;
  auto it = pieces_.find(key);
  if (it == pieces_.end()) {
    Piece piece;
    FontFace* font = fonts_.Get(ui.font, pixelSize);
    int w = 0;
    int h = 0;
    std::vector<unsigned char> rgba;
    // A line that cannot be drawn is also remembered, without an entry, so it is not tried again
    // each frame.
    if (font != nullptr && font->Render(line, w, h, rgba)) piece.entry = Store(w, h, rgba.data(), w);
    it = pieces_.emplace(std::move(key), std::move(piece)).first;
  }
  it->second.usedFrame = frame_;
  return it->second.entry ? &*it->second.entry : nullptr;
}

const TextBlock& UiPainter::LaidOut(const UiElement& ui, glm::vec2 box) {
  // Measuring wraps and shrinks costs many font calls: a text keeps its layout while it stays the same.
  std::string key = ui.text;
  key += '|';
  key += ui.font.IsSet() ? ui.font.Name() : std::string();
  char shape[96];
  // Each input that changes the layout has to be in this key; if LayOutText comes to depend on
  // another field of the element, add it here or an old layout is returned. The five %g numbers
  // take at most 13 characters each, so the text fits the buffer.
  std::snprintf(shape, sizeof(shape), "|%g|%g|%g|%d|%g|%g", box.x, box.y, ui.fontSize, ui.wrap ? 1 : 0, ui.minFontScale,
                scale_);
  key += shape;
  auto it = layouts_.find(key);
  if (it == layouts_.end())
    it = layouts_.emplace(std::move(key), Laid{LayOutText(fonts_, ui, ui.text, scale_, box)}).first;
  it->second.usedFrame = frame_;
  return it->second.block;
}

void UiPainter::PaintText(const UiElement& ui, const PixelRect& rect) {
  if (ui.text.empty()) return;
  const TextBlock& block = LaidOut(ui, rect.size);
  if (block.lines.empty()) return;
  const glm::vec4 color = ui.color.ToVec4();
  // Lines in pixels, centred as a block in the rectangle.
  const float top = (rect.min.y + rect.size.y * 0.5F) * scale_ + static_cast<float>(block.height) * 0.5F;
  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    const Atlas::Entry* g = Line(ui, block.lines[i], block.pixelSize);
    // A line without a picture still takes up its height, since y is counted from i.
    if (g == nullptr) continue;
    const float w = static_cast<float>(g->width);
    float x = rect.min.x * scale_;
    // With a rectangle 400 pixels wide and a line of 100, centring moves x by 150 and right
    // alignment by 300. Left alignment adds nothing.
    if (ui.align == UiElement::Align::Center) x += (rect.size.x * scale_ - w) * 0.5F;
    if (ui.align == UiElement::Align::Right) x += rect.size.x * scale_ - w;
    // This is the line's bottom edge. If the rectangle's middle is at 250 and the block is 60
    // high, top is 280; with lines of 30 the first sits at 250 and the second at 220.
    const float y = top - static_cast<float>(block.lineHeight) * static_cast<float>(i + 1);
    // Glyph pixels are placed on whole pixels so they stay crisp.
    const PixelRect pixels{{std::round(x) / scale_, std::round(y) / scale_},
                           {w / scale_, static_cast<float>(g->height) / scale_}};
    // Quad multiplies by scale_ again, which undoes the division above and lands on the rounded
    // pixels.
    Quad(*g, pixels, color);
  }
}

namespace {

// The comparisons are strict, so rectangles that only share an edge do not overlap.
bool Overlaps(const PixelRect& a, const PixelRect& b) {
  return a.min.x < b.min.x + b.size.x && b.min.x < a.min.x + a.size.x && a.min.y < b.min.y + b.size.y &&
         b.min.y < a.min.y + a.size.y;
}

PixelRect Intersection(const PixelRect& a, const PixelRect& b) {
  const glm::vec2 lo = glm::max(a.min, b.min);
  const glm::vec2 hi = glm::min(a.min + a.size, b.min + b.size);
  // Rectangles that lie apart give size 0, not a negative one: for x from 0 to 10 and from 20 to
  // 30, lo is 20, hi is 10 and the width 0.
  return {lo, glm::max(hi - lo, glm::vec2(0.0F))};
}

}  // namespace

// Paints a node and then its children, so later entries in hits_ lie on top. A node without an
// element hands its parent's rectangle on unchanged. An inactive node, or one outside the clip,
// returns early and takes its whole subtree with it.
void UiPainter::PaintNode(Node& node, const PixelRect& parent) {
  if (!node.ActiveSelf()) return;
  PixelRect rect = parent;
  if (const UiElement* ui = node.GetUi(); ui != nullptr && !ui->worldSpace) {
    rect = PlaceElement(*ui, parent, narrow_);
    // Scrolled out of its list: neither painted nor pressable (a long list costs only what shows).
    if (clip_ && !Overlaps(rect, *clip_)) return;
    PaintFace(*ui, rect);
    if (&node == focus_) PaintFocus(rect);
    if (ui->kind == UiKind::Text) PaintText(*ui, rect);
    // A sprite counts as a face even at zero alpha, and an interactable button is recorded though
    // it has neither sprite nor colour. Plain containers and texts leave no hit, so presses go
    // through them.
    const bool face = ui->kind != UiKind::Text && (ui->sprite.IsSet() || ui->color.a > 0);
    const bool button = ui->kind == UiKind::Button && ui->interactable;
    if (face || button) {
      // Only the part inside the clip can be pressed, so a half-scrolled button does not react
      // beyond its list's edge.
      const PixelRect shown = clip_ ? Intersection(rect, *clip_) : rect;
      hits_.push_back(
          {{shown.min * scale_, shown.size * scale_}, Ref<Node>(node), button, ui->kind == UiKind::Picture});
    }
    // The list paints its own children under a clip, so the ordinary child pass below must not run
    // as well.
    if (ui->kind == UiKind::ScrollList) return PaintScrollList(node, *ui, rect);
  } else if (ui != nullptr) {
    return;  // world-space pictures belong to the board
  }
  PaintChildren(node, rect);
  // A slider's parts and its warning line go over what its children laid on it.
  if (const UiElement* ui = node.GetUi(); ui != nullptr && ui->kind == UiKind::Slider) PaintSegments(*ui, rect);
}

void UiPainter::PaintSegments(const UiElement& ui, const PixelRect& rect) {
  constexpr glm::vec4 kGap{0.05F, 0.035F, 0.03F, 0.9F};
  constexpr glm::vec4 kWarning{0.93F, 0.25F, 0.2F, 1.0F};
  // Starts at 1, so only inner borders get a line: 4 segments on a width of 200 give lines at 50,
  // 100 and 150, while 0 or 1 segment gives none.
  for (int i = 1; i < ui.segments; ++i) {
    const float x = rect.min.x + rect.size.x * static_cast<float>(i) / static_cast<float>(ui.segments);
    Quad(white_, PixelRect{{x - 1.0F, rect.min.y}, {2.0F, rect.size.y}}, kGap);
  }
  // A mark outside 0 to 1 switches the warning line off.
  if (ui.mark >= 0.0F && ui.mark <= 1.0F) {
    const float x = rect.min.x + rect.size.x * ui.mark;
    Quad(white_, PixelRect{{x - 1.5F, rect.min.y - 4.0F}, {3.0F, rect.size.y + 8.0F}}, kWarning);
  }
}

void UiPainter::PaintScrollList(Node& node, const UiElement& ui, const PixelRect& rect) {
  // The content hangs from the list's top; position 1 shows its top, 0 its bottom.
  float range = 0.0F;
  // The range is what the tallest child has beyond the list's height: content of 500 in a list of
  // 300 gives 200. Stretched children follow the list's size and do not count. Content that fits
  // leaves 0.
  for (Node* child : node.Children()) {
    if (const UiElement* c = child->GetUi(); c != nullptr && !c->stretch)
      range = std::max(range, c->size.y - rect.size.y);
  }
  // Recorded before the children are painted, so a list nested inside comes later and ScrollAt,
  // searching backwards, finds it first.
  scrollers_.push_back({{rect.min * scale_, rect.size * scale_}, Ref<Node>(node), range});
  PixelRect inner = rect;
  // With a range of 200, value 1 leaves the content in place, 0.5 raises it by 100 and 0 by the
  // full 200.
  inner.min.y += (1.0F - std::clamp(ui.value, 0.0F, 1.0F)) * range;
  const std::optional<PixelRect> outer = clip_;
  // A nested list shows only where it lies inside the outer one as well. The outer clip is put
  // back afterwards for the siblings that follow.
  clip_ = outer ? Intersection(*outer, rect) : rect;
  Scissor(clip_);
  PaintChildren(node, inner);
  clip_ = outer;
  Scissor(clip_);
}

void UiPainter::Scissor(const std::optional<PixelRect>& clip) {
  // Quads queued so far belong to the old clip, so they have to be drawn before the scissor
  // changes.
  Flush();
  if (!clip) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  glEnable(GL_SCISSOR_TEST);
  // Rounded outward so that partly covered edge pixels stay visible: edges at 10.5 and 20.2 become
  // 10 and 21, a width of 11. glScissor rejects negative sizes, hence the max below.
  const glm::vec2 lo = glm::floor(clip->min * scale_);
  const glm::vec2 hi = glm::ceil((clip->min + clip->size) * scale_);
  glScissor(static_cast<GLint>(lo.x), static_cast<GLint>(lo.y), static_cast<GLsizei>(std::max(hi.x - lo.x, 0.0F)),
            static_cast<GLsizei>(std::max(hi.y - lo.y, 0.0F)));
}

void UiPainter::PaintChildren(Node& node, const PixelRect& rect) {
  // A sibling drawn later that is solid and covers a child hides it: stacked
  // cards (hints shown one over another) cost their fill only once.
  covers_.clear();
  std::size_t index = 0;
  for (Node* child : node.Children()) {
    const UiElement* c = child->GetUi();
    // Only fully opaque flat panels and pictures count as covers; a sprite may have transparent
    // pixels that let the sibling below show through.
    if (child->ActiveSelf() && c != nullptr && !c->worldSpace && !c->sprite.IsSet() && c->color.a == 255 &&
        (c->kind == UiKind::Panel || c->kind == UiKind::Picture)) {
      covers_.push_back({index, PlaceElement(*c, rect, narrow_)});
    }
    ++index;
  }
  const std::vector<Cover> covers = covers_;  // the children's own calls reuse the scratch list
  index = 0;
  for (Node* child : node.Children()) {
    // Counts every child, just as the first loop does, so the two indices can be compared.
    const std::size_t mine = index++;
    const UiElement* c = child->GetUi();
    if (!covers.empty() && c != nullptr && !c->worldSpace && child->ActiveSelf()) {
      const PixelRect r = PlaceElement(*c, rect, narrow_);
      const bool hidden = std::any_of(covers.begin(), covers.end(), [&](const Cover& cover) {
        // Only a later sibling can hide this one. Of three equal solid cards, the first two are
        // skipped and the third is painted; a skipped child leaves no hits either.
        return cover.index > mine && cover.rect.min.x <= r.min.x && cover.rect.min.y <= r.min.y &&
               cover.rect.min.x + cover.rect.size.x >= r.min.x + r.size.x &&
               cover.rect.min.y + cover.rect.size.y >= r.min.y + r.size.y;
      });
      if (hidden) continue;
    }
    PaintNode(*child, rect);
  }
}

void UiPainter::Paint(Engine& engine, glm::ivec2 viewport) {
  ++frame_;
  focus_ = engine.focus.Get();
  drawCalls_ = 0;
  hits_.clear();
  scrollers_.clear();
  clip_.reset();
  viewport_ = glm::vec2(viewport);
  const glm::vec2 reference = ReferenceScreen(viewport);
  // Screen pixels per reference pixel: a viewport 1080 high on a reference screen 720 high gives
  // 1.5.
  scale_ = static_cast<float>(viewport.y) / reference.y;
  narrow_ = reference.x < kNarrowScreen;
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: half-transparent paint over
  // alpha 1 gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform2f(screenUniform_, viewport_.x, viewport_.y);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  const PixelRect screen{{0.0F, 0.0F}, reference};
  for (Node* root : engine.Roots()) {
    // A root without an element is passed over with everything below it.
    if (root->GetUi() != nullptr) PaintNode(*root, screen);
  }
  // Draws what is still queued, while the program and vertex array are bound.
  Flush();
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  // Texts not shown for a while are forgotten; their atlas room comes back when it next starts over.
  std::erase_if(pieces_, [this](const auto& entry) { return frame_ - entry.second.usedFrame > kKeptFrames; });
  std::erase_if(layouts_, [this](const auto& entry) { return frame_ - entry.second.usedFrame > kKeptFrames; });
}

UiElement* UiPainter::ButtonAt(glm::vec2 point) const {
  // The topmost painted part under the point: a button takes the press, a panel keeps it from what lies below.
  std::size_t top = 0;
  // Runs backwards from the last painted hit. Nodes may have gone or been switched off since the
  // paint, so each is checked again.
  for (std::size_t i = hits_.size(); i > 0; --i) {
    const Hit& hit = hits_[i - 1];
    if (!hit.rect.Contains(point)) continue;
    Node* node = hit.node.Get();
    if (node == nullptr || !node->ActiveInHierarchy()) continue;
    if (hit.button) return node->GetUi();
    if (hit.picture) continue;
    // The panel itself is hits_[i - 1], so the second search starts just above it: with the panel
    // at index 4, top is 5. If no panel was met, top stays 0 and every hit is considered.
    top = i;  // a panel over the point takes the press
    break;
  }
  if (smallestTarget_ <= 0.0F) return nullptr;
  // A finger misses small buttons: the nearest one painted over that panel (or over nothing) whose target,
  // grown to the smallest size, holds the point takes the press.
  UiElement* nearest = nullptr;
  float nearestDistance = 0.0F;
  for (std::size_t i = top; i < hits_.size(); ++i) {
    const Hit& hit = hits_[i];
    Node* node = hit.node.Get();
    if (!hit.button || node == nullptr || !node->ActiveInHierarchy()) continue;
    // Each side grows on its own around the same centre: with a smallest target of 44, a 60 x 20
    // button answers on 60 x 44.
    const glm::vec2 grown = glm::max(hit.rect.size, glm::vec2(smallestTarget_));
    const glm::vec2 centre = hit.rect.min + 0.5F * hit.rect.size;
    if (!PixelRect{centre - 0.5F * grown, grown}.Contains(point)) continue;
    const float distance = glm::length(point - centre);
    if (nearest == nullptr || distance < nearestDistance) {
      nearest = node->GetUi();
      nearestDistance = distance;
    }
  }
  return nearest;
}

std::optional<PixelRect> UiPainter::PaintedButton(std::string_view name) const {
  // Searched backwards so that the topmost of several buttons with the same name wins. The
  // rectangle is the part left visible by the clip.
  for (auto it = hits_.rbegin(); it != hits_.rend(); ++it) {
    const Node* node = it->node.Get();
    if (it->button && node != nullptr && node->Name() == name) return it->rect;
  }
  return std::nullopt;
}

bool UiPainter::ScrollAt(glm::vec2 point, float pixels) {
  for (auto it = scrollers_.rbegin(); it != scrollers_.rend(); ++it) {
    Node* node = it->node.Get();
    if (!it->rect.Contains(point) || node == nullptr || !node->ActiveInHierarchy()) continue;
    // Still reports the scroll as taken, so a list underneath does not move instead.
    if (it->range <= 0.0F) return true;  // all of it shows already
    UiElement& ui = *node->GetUi();
    // Screen pixels become reference pixels and then a share of the range: 90 pixels at scale 1.5
    // are 60, which is 0.3 of a range of 200, so value 1 becomes 0.7. The next Paint shows the
    // move.
    ui.value = std::clamp(ui.value - pixels / scale_ / it->range, 0.0F, 1.0F);
    return true;
  }
  return false;
}

bool UiPainter::Covers(glm::vec2 point) const {
  // Pictures count here, although ButtonAt lets a press through them.
  return std::any_of(hits_.begin(), hits_.end(), [point](const Hit& h) { return h.rect.Contains(point); });
}

}  // namespace cw::sdl
