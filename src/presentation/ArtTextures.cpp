// The game's pictures, painted by code: board surfaces from tileable noise and
// cell patterns, lit paths and tap targets, and interface icons drawn with
// anti-aliased distance shapes.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "presentation/Art.h"
#include "presentation/ArtBuild.h"
#include "presentation/TexturePackStore.h"

namespace cw::art {

namespace build {
namespace {

using V2 = glm::vec2;
using C4 = glm::vec4;

// ---- shapes ---------------------------------------------------------------------
// Signed distances in picture units: x runs 0..1 across the width, y downwards
// in the same unit (so a 64×16 bar spans y 0..0.25).

struct Area {
  // The defaults reach far past any picture, so an Area left as it is limits nothing.
  // Canvas::Paint visits only pixels inside a shape's area, so a box that is too small cuts the
  // shape off, while one that is too large only costs time.
  V2 lo{-1e6F, -1e6F};
  V2 hi{1e6F, 1e6F};
};

// Pairs a distance function, negative inside and positive outside, with a box that must hold the
// whole inside. The function keeps its own concrete type, so combined shapes nest as plain calls
// without std::function.
template <class F>
struct Shape {
  F f;
  Area area;
  float operator()(V2 p) const { return f(p); }
};
// Exists so that the type of a lambda can be deduced; callers could not write that type out
// themselves.
template <class F>
Shape<F> MakeShape(F f, Area area) {
  return {std::move(f), area};
}

Area Grown(Area a, float r) { return {a.lo - V2(r), a.hi + V2(r)}; }

// The lambdas here capture by value, because the shape is used long after the parameters of this
// call are gone.
auto Circle(V2 c, float r) {
  return MakeShape([=](V2 p) { return glm::length(p - c) - r; }, {c - V2(r), c + V2(r)});
}

// An approximate distance, exact on the edge itself. With r = (0.2, 0.1) and a point 0.4 to the
// right of the centre, k0 is 2 and k1 is 10, which gives 2 * 1 / 10 = 0.2, the true distance on
// that axis.
auto Ellipse(V2 c, V2 r) {
  return MakeShape(
      [=](V2 p) {
        const V2 q = p - c;
        const float k0 = glm::length(q / r);
        const float k1 = glm::length(q / (r * r));
        // At the centre both lengths are zero and the quotient would be 0/0, so the depth there is
        // given directly as the smaller radius.
        return k1 > 1e-6F ? k0 * (k0 - 1.0F) / k1 : -std::min(r.x, r.y);
      },
      {c - r, c + r});
}

// `half` includes the rounding: the radius is taken off the box first and added back as distance.
// With half 0.43 and radius 0.09, a point 0.43 to the right gives q.x = 0.09 and a distance of
// 0.09 - 0.09 = 0. A radius above the smaller half extent distorts the shape.
auto RoundBox(V2 c, V2 half, float radius) {
  return MakeShape(
      [=](V2 p) {
        const V2 q = glm::abs(p - c) - half + V2(radius);
        // The first term measures outside the inner box. The second is non-zero only inside it,
        // where the nearer side decides the depth.
        return glm::length(glm::max(q, V2(0.0F))) + std::min(std::max(q.x, q.y), 0.0F) - radius;
      },
      {c - half, c + half});
}

// A line with round ends, r being half its thickness.
auto Segment(V2 a, V2 b, float r) {
  return MakeShape(
      [=](V2 p) {
        const V2 pa = p - a;
        const V2 ba = b - a;
        // h is the place of the nearest point along the line, held to 0..1 so that the ends are
        // round. The lower limit on the divisor turns a segment with a == b into a circle instead
        // of a division by zero.
        const float h = std::clamp(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-12F), 0.0F, 1.0F);
        return glm::length(pa - ba * h) - r;
      },
      {glm::min(a, b) - V2(r), glm::max(a, b) + V2(r)});
}

// Takes corners in either winding order, and concave outlines work too. It reads v[0] without a
// check, so the list must not be empty, and two equal neighbouring corners would divide by zero in
// the edge projection.
auto Polygon(std::vector<V2> v) {
  // Starts inside out, so that the first corner sets both limits.
  Area area{V2(1e6F), V2(-1e6F)};
  for (const V2& p : v) {
    area.lo = glm::min(area.lo, p);
    area.hi = glm::max(area.hi, p);
  }
  // The box has to be complete before this point, because the corners are moved into the lambda.
  return MakeShape(
      [v = std::move(v)](V2 p) {
        // Squared distance is kept through the loop, so a single square root at the end is enough.
        float d = glm::dot(p - v[0], p - v[0]);
        float s = 1.0F;
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
          const V2 e = v[j] - v[i];
          const V2 w = p - v[i];
          const V2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0F, 1.0F);
          d = std::min(d, glm::dot(b, b));
          // Counts the edges crossed on the way out of the picture and flips the sign at each one;
          // an odd count means inside. One end is compared with >= and the other with <, so a
          // corner level with p is not counted twice.
          const bool c0 = p.y >= v[i].y;
          const bool c1 = p.y < v[j].y;
          const bool c2 = e.x * w.y > e.y * w.x;
          if ((c0 && c1 && c2) || (!c0 && !c1 && !c2)) s = -s;
        }
        return s * std::sqrt(d);
      },
      area);
}

// The corners lie on a circle of radius r, and `degrees` is the direction of the first one. Eight
// sides starting at 22.5 degrees give an octagon with a flat top and flat sides.
std::vector<V2> Regular(V2 c, float r, int sides, float degrees) {
  std::vector<V2> p;
  for (int i = 0; i < sides; ++i) {
    const float a = glm::radians(degrees) + static_cast<float>(i) * kTau / static_cast<float>(sides);
    p.emplace_back(c.x + r * std::cos(a), c.y + r * std::sin(a));
  }
  return p;
}

std::vector<V2> StarPoints(V2 c, float r, float inner) {
  std::vector<V2> p;
  for (int i = 0; i < 10; ++i) {
    // Starts at -90 degrees, which is straight up because y grows downwards, and goes on in steps
    // of 36 degrees, with tips at even i and notches at odd i.
    const float a = -kPi * 0.5F + static_cast<float>(i) * kPi / 5.0F;
    const float rr = i % 2 == 0 ? r : r * inner;
    p.emplace_back(c.x + rr * std::cos(a), c.y + rr * std::sin(a));
  }
  return p;
}

// Flips about the picture's middle, x = 0.5. This reverses the winding order, which Polygon
// accepts.
std::vector<V2> Mirrored(std::vector<V2> v) {
  for (V2& p : v) p.x = 1.0F - p.x;
  return v;
}

template <class A, class B>
auto Union(A a, B b) {
  // Read from a and b before they are moved into the lambda. The same holds for the other
  // combining functions below.
  Area area{glm::min(a.area.lo, b.area.lo), glm::max(a.area.hi, b.area.hi)};
  return MakeShape([a = std::move(a), b = std::move(b)](V2 p) { return std::min(a(p), b(p)); }, area);
}
// Cutting cannot make a shape larger, so the box of `a` is still wide enough and that of `b` is
// not needed.
template <class A, class B>
auto Subtract(A a, B b) {
  const Area area = a.area;
  return MakeShape([a = std::move(a), b = std::move(b)](V2 p) { return std::max(a(p), -b(p)); }, area);
}
template <class A, class B>
auto Intersect(A a, B b) {
  // Only the overlap of the two boxes can hold the result. The lids and almond eyes below rely on
  // this to skip most of two large circles.
  Area area{glm::max(a.area.lo, b.area.lo), glm::min(a.area.hi, b.area.hi)};
  return MakeShape([a = std::move(a), b = std::move(b)](V2 p) { return std::max(a(p), b(p)); }, area);
}
// Moves the edge outwards by r, which also rounds outer corners. It is mainly used to lay a dark
// rim under a shape.
template <class A>
auto Grow(A a, float r) {
  const Area area = Grown(a.area, r);
  return MakeShape([a = std::move(a), r](V2 p) { return a(p) - r; }, area);
}
// The shape's edge as a line of the given width.
template <class A>
auto Outline(A a, float width) {
  // The line straddles the edge, so half the width falls on each side: a circle of radius 0.41
  // outlined at 0.07 covers radii 0.375 to 0.445. Growing the box by the full width is more than
  // it needs.
  const Area area = Grown(a.area, width);
  return MakeShape([a = std::move(a), width](V2 p) { return std::abs(a(p)) - width * 0.5F; }, area);
}

// ---- noise ---------------------------------------------------------------------
// Value noise on a lattice that wraps every `period` cells, so a picture
// sampled over 0..1 with whole periods tiles without a seam.

int Wrap(int i, int period) { return period > 0 ? ((i % period) + period) % period : i; }

// A negative coordinate converts to unsigned by wrapping round, which is well defined, so
// unwrapped noise works left of and above the origin too.
float Lattice(int x, int y, std::uint32_t seed) {
  return Unit(Hash(static_cast<std::uint32_t>(x) * 0x8DA6B343U ^ static_cast<std::uint32_t>(y) * 0xD8163841U ^
                   seed * 0xCB1AB31FU));
}

// Blends the values of the four lattice nodes round p. A period of zero or less turns the wrapping
// off.
float ValueNoise(V2 p, int period, std::uint32_t seed) {
  const float fx = std::floor(p.x);
  const float fy = std::floor(p.y);
  const int x0 = Wrap(static_cast<int>(fx), period);
  const int y0 = Wrap(static_cast<int>(fy), period);
  // The right-hand neighbour of the last node is node 0. With period 4, a point at x = 3.9 blends
  // nodes 3 and 0, and x = 4 itself wraps to node 0, so both sides of the seam agree.
  const int x1 = period > 0 && x0 + 1 == period ? 0 : x0 + 1;
  const int y1 = period > 0 && y0 + 1 == period ? 0 : y0 + 1;
  float tx = p.x - fx;
  float ty = p.y - fy;
  // Eases the fraction so that the slope is zero at each node; a straight blend would show the
  // lattice as creases.
  tx = tx * tx * (3.0F - 2.0F * tx);
  ty = ty * ty * (3.0F - 2.0F * ty);
  const float a = Lattice(x0, y0, seed);
  const float b = Lattice(x1, y0, seed);
  const float c = Lattice(x0, y1, seed);
  const float d = Lattice(x1, y1, seed);
  const float top = a + (b - a) * tx;
  return top + (c + (d - c) * tx - top) * ty;
}

// Fractal noise over picture coordinates uv in 0..1 (tiling), result 0..1.
float Fbm(V2 uv, int period, int octaves, std::uint32_t seed) {
  // Adds octaves of double frequency and half weight, then divides by the weights' total, so the
  // range does not depend on the octave count: three octaves weigh 0.5 + 0.25 + 0.125 = 0.875. At
  // least one octave is needed, or the last step would be 0/0.
  float sum = 0.0F;
  float amp = 0.5F;
  float norm = 0.0F;
  int p = period;
  for (int o = 0; o < octaves; ++o) {
    // The wrap period grows together with the frequency, so each octave tiles by itself. The seed
    // step keeps the octaves from being scaled copies of one another.
    sum += amp * ValueNoise(uv * static_cast<float>(p), p, seed + static_cast<std::uint32_t>(o) * 101U);
    norm += amp;
    amp *= 0.5F;
    p *= 2;
  }
  return sum / norm;
}

// The nearest point of a jittered grid and the runner-up's distance, in picture units once Voronoi
// returns. The difference f2 - f1 falls to zero on the border between two cells.
struct Cell {
  float f1 = 1e9F;
  float f2 = 1e9F;
  std::uint32_t id = 0;
  V2 centre{0.0F};
};

// Nearest and second-nearest jittered points of an n×n grid that wraps.
Cell Voronoi(V2 uv, int n, float jitter, std::uint32_t seed) {
  const V2 g = uv * static_cast<float>(n);
  const int bx = static_cast<int>(std::floor(g.x));
  const int by = static_cast<int>(std::floor(g.y));
  Cell best;
  // Up to a jitter of 1 a point stays within its own grid cell, so the search covers the cell
  // holding uv and its eight neighbours.
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int cx = bx + dx;
      const int cy = by + dy;
      // Randomness comes from the wrapped cell but the position from the unwrapped one. With n =
      // 6, cell -1 has the same jitter as cell 5 and lies left of the picture, so stones cross the
      // seam whole and distances stay right.
      const auto wx = static_cast<std::uint32_t>(Wrap(cx, n));
      const auto wy = static_cast<std::uint32_t>(Wrap(cy, n));
      const std::uint32_t h = Hash(wx, wy, seed);
      const V2 point(static_cast<float>(cx) + 0.5F + jitter * (Unit(h) - 0.5F),
                     static_cast<float>(cy) + 0.5F + jitter * (Unit(Hash(h)) - 0.5F));
      const float d = glm::length(g - point);
      if (d < best.f1) {
        // The former nearest becomes the second nearest; this has to happen before f1 is
        // overwritten.
        best.f2 = best.f1;
        best.f1 = d;
        best.id = Hash(wx + 17U * wy, seed);
        // May lie outside 0..1 for a cell beyond the seam, which is right for measuring directions
        // from uv.
        best.centre = point / static_cast<float>(n);
      } else if (d < best.f2) {
        best.f2 = d;
      }
    }
  }
  // Back from grid cells to picture units, so callers can give joint widths that do not depend on
  // n.
  best.f1 /= static_cast<float>(n);
  best.f2 /= static_cast<float>(n);
  return best;
}

// ---- canvas ---------------------------------------------------------------------

enum class Mode : std::uint8_t { Over, Replace };

// Holds float colours with straight, not premultiplied, alpha, and starts fully transparent.
// Layers are painted from back to front and become bytes only in ToImage, so soft layers do not
// build up rounding errors.
class Canvas {
 public:
  Canvas(int width, int height)
      : w_(width), h_(height), px_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), C4(0.0F)) {}

  int Width() const { return w_; }
  int Height() const { return h_; }
  float Pixel() const { return 1.0F / static_cast<float>(w_); }
  // Gives the pixel's centre. Both axes are divided by the width, which keeps circles round on
  // pictures that are not square: on a 64 by 16 canvas the last pixel is at about (0.992, 0.242).
  V2 At(int x, int y) const {
    return {(static_cast<float>(x) + 0.5F) / static_cast<float>(w_),
            (static_cast<float>(y) + 0.5F) / static_cast<float>(w_)};
  }
  // There is no range check, so x and y must lie within the canvas; Paint clamps its loops for
  // this reason.
  C4& Get(int x, int y) {
    return px_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)];
  }

  // Sets every pixel from a function of its position.
  template <class F>
  void Fill(const F& color) {
    // Overwrites the pixels, alpha included, instead of blending, so anything painted before is
    // lost.
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) Get(x, y) = color(At(x, y));
    }
  }

  // Paints a shape, its edge softened over `feather` pixels; color is a
  // colour or a function of the position.
  template <class S, class C>
  void Paint(const S& shape, const C& color, float feather = 1.0F, Mode mode = Mode::Over) {
    // Converts the feather from pixels to picture units. A minimum of half a pixel keeps the later
    // division finite and the edges anti-aliased.
    const float soft = std::max(feather, 0.5F) * Pixel();
    const Area area = Grown(shape.area, soft);
    const float scale = static_cast<float>(w_);
    // Clamping to the canvas lets shapes hang over the border, as the portrait shoulders do at the
    // bottom.
    const int x0 = std::max(0, static_cast<int>(std::floor(area.lo.x * scale)));
    const int x1 = std::min(w_ - 1, static_cast<int>(std::ceil(area.hi.x * scale)));
    const int y0 = std::max(0, static_cast<int>(std::floor(area.lo.y * scale)));
    const int y1 = std::min(h_ - 1, static_cast<int>(std::ceil(area.hi.y * scale)));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const V2 p = At(x, y);
        // The soft band is centred on the edge. At distance 0 the value is 0.5; half of `soft`
        // further out it reaches 0, and half of `soft` further in it reaches 1.
        const float cover = Smooth(0.0F, 1.0F, 0.5F - shape(p) / soft);
        if (cover <= 0.0F) continue;
        C4 c;
        // Decided at compile time: a gradient or other callable is evaluated at each pixel, while
        // a plain colour is used as it is. The branch not taken need not even compile.
        if constexpr (std::is_invocable_v<C, V2>) {
          c = color(p);
        } else {
          c = color;
        }
        Blend(Get(x, y), c, cover, mode);
      }
    }
  }

  // Writes four bytes a pixel, row by row from y = 0, without padding.
  Image ToImage() const {
    Image image;
    image.width = w_;
    image.height = h_;
    image.rgba.resize(px_.size() * 4);
    for (std::size_t i = 0; i < px_.size(); ++i) {
      // Highlights may go above 1, and without the clamp the cast to a byte would go wrong for
      // them.
      const C4 c = glm::clamp(px_[i], 0.0F, 1.0F);
      for (int k = 0; k < 4; ++k)
        image.rgba[i * 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(std::lround(c[k] * 255.0F));
    }
    return image;
  }

 private:
  static void Blend(C4& dst, C4 src, float cover, Mode mode) {
    // Replace fades from the old pixel to the new one, alpha included, so a translucent colour can
    // take the place of an opaque one. At full cover, alpha 0.92 over an opaque pixel leaves 0.92,
    // whereas Over would leave 1.
    if (mode == Mode::Replace) {
      const float a = dst.a * (1.0F - cover) + src.a * cover;
      // With hardly any alpha left the division below would blow up, so the colour is stored
      // directly with zero alpha.
      if (a <= 1e-6F) {
        dst = C4(glm::vec3(src), 0.0F);
        return;
      }
      const glm::vec3 rgb = (glm::vec3(dst) * dst.a * (1.0F - cover) + glm::vec3(src) * src.a * cover) / a;
      dst = C4(rgb, a);
      return;
    }
    // Ordinary "over" blending. Two layers of alpha 0.5 give 0.5 + 0.5 * 0.5 = 0.75, and the
    // colour is divided by that sum because the canvas stores straight alpha.
    const float sa = src.a * cover;
    const float a = sa + dst.a * (1.0F - sa);
    if (a <= 1e-6F) return;
    const glm::vec3 rgb = (glm::vec3(src) * sa + glm::vec3(dst) * dst.a * (1.0F - sa)) / a;
    dst = C4(rgb, a);
  }

  int w_;
  int h_;
  std::vector<C4> px_;
};

// A shape with a dark rim round it, so it reads on any background.
template <class S, class C>
void Outlined(Canvas& c, const S& shape, const C& fill, float rim = 0.035F, C4 dark = {0.06F, 0.05F, 0.05F, 0.9F}) {
  // The dark layer covers the whole grown shape, not just a ring, so it also shows through a
  // translucent fill. The shape must be painted after it.
  c.Paint(Grow(shape, rim), dark, 1.2F);
  c.Paint(shape, fill);
}

// Top-to-bottom gradient over the picture unit range [y0, y1].
auto Vertical(C4 top, C4 bottom, float y0, float y1) {
  // Outside the range the end colours continue. y0 and y1 must differ, since their difference is
  // the divisor.
  return [=](V2 p) { return Mix(top, bottom, std::clamp((p.y - y0) / (y1 - y0), 0.0F, 1.0F)); };
}

// Lit from the upper left over a round shape centred at c with radius r.
auto Dome(C4 base, V2 c, float r, float strength = 0.35F) {
  // The direction has unit length, so k runs from 1 at the upper-left rim to -1 at the lower
  // right. With strength 0.35 the brightness factor goes from 1.35 down to 0.65.
  return [=](V2 p) {
    const V2 d = (p - c) / r;
    const float k = glm::dot(d, glm::normalize(V2(-0.6F, -0.8F)));
    return Shade(base, 1.0F + strength * k);
  };
}

// ---- board surfaces ---------------------------------------------------------------

// Height of a slab given its distance to the nearest joint: flat on top, bevelled at the edge.
float Bevel(float edge, float width) { return Smooth(0.0F, width, edge); }

// What the surface patterns return for a point. The id is the same all over one stone, so
// StoneTint can give the stone a single colour.
struct Stone {
  float edge;  // distance to the nearest joint
  std::uint32_t id;
};

// Irregular flagstones: rows of uneven height, each cut into stones at its own offset.
struct FlagRow {
  float top = 0.0F;
  float bottom = 1.0F;
  float offset = 0.0F;
  std::vector<float> cuts;  // 0 .. 1 across the row, from its offset
};

std::vector<FlagRow> MakeFlagRows() {
  constexpr int kRows = 3;
  constexpr std::uint32_t kSeed = 0xF1A6U;
  std::vector<float> heights;
  float total = 0.0F;
  for (int r = 0; r < kRows; ++r) {
    // A relative weight from 0.75 to 1.25; the true height is this share of the total.
    heights.push_back(0.75F + 0.5F * Unit(Hash(static_cast<std::uint32_t>(r), kSeed)));
    total += heights.back();
  }
  std::vector<FlagRow> rows;
  float y = 0.0F;
  for (int r = 0; r < kRows; ++r) {
    FlagRow row;
    row.top = y;
    y += heights[static_cast<std::size_t>(r)] / total;
    // The last row is closed at exactly 1, so rounding in the running sum cannot leave a strip at
    // the tile's edge that belongs to no row.
    row.bottom = r == kRows - 1 ? 1.0F : y;
    row.offset = Unit(Hash(static_cast<std::uint32_t>(r), kSeed + 2U));
    // Two or three stones a row. The factor of 7 used in the hashes below and in Flagstone keeps
    // the rows' numbers apart as long as a row has no more than seven stones.
    const int stones = 2 + static_cast<int>(Hash(static_cast<std::uint32_t>(r), kSeed + 1U) % 2U);
    float sum = 0.0F;
    row.cuts.push_back(0.0F);
    for (int s = 0; s < stones; ++s) {
      sum += 0.7F + 0.6F * Unit(Hash(static_cast<std::uint32_t>(r * 7 + s), kSeed + 3U));
      row.cuts.push_back(sum);
    }
    // Scales the running sums so that the last cut is exactly 1, the same joint as the 0 at the
    // start once the row wraps.
    for (float& c : row.cuts) c /= sum;
    rows.push_back(row);
  }
  return rows;
}

// Finds the row, then the stone within it. Coordinates outside 0..1 wrap, which Floor needs when
// it samples heights just beyond the tile. The layout is built on the first call and kept.
Stone Flagstone(V2 p) {
  static const std::vector<FlagRow> rows = MakeFlagRows();
  const float v = p.y - std::floor(p.y);
  std::size_t r = 0;
  while (r + 1 < rows.size() && v >= rows[r].bottom) ++r;
  const FlagRow& row = rows[r];
  const float dy = std::min(v - row.top, row.bottom - v);
  // Each row is shifted by its own offset and wrapped, so its vertical joints do not line up with
  // those of the next row, yet it still repeats every whole unit.
  float x = p.x - row.offset;
  x -= std::floor(x);
  std::size_t i = 0;
  while (i + 2 < row.cuts.size() && x >= row.cuts[i + 1]) ++i;
  // The search above stops at the second-last cut, so i + 1 is a valid index even if x is rounded
  // up to 1.
  const float dx = std::min(x - row.cuts[i], row.cuts[i + 1] - x);
  return {std::min(dx, dy), Hash(static_cast<std::uint32_t>(r * 7 + i), 0xF1AAU)};
}

// Two by two big slabs, each with its own cracks.
Stone Slab(V2 p) {
  // fx and fy are positions within one slab. The final factor of 0.5 brings the distance back to
  // picture units, so a slab's middle is 0.25 from its joints.
  const float fx = p.x * 2.0F - std::floor(p.x * 2.0F);
  const float fy = p.y * 2.0F - std::floor(p.y * 2.0F);
  const float edge = std::min(std::min(fx, 1.0F - fx), std::min(fy, 1.0F - fy)) * 0.5F;
  // The slab index wraps to 0 or 1, so a slab that continues past the tile's edge keeps its tint.
  const auto sx = static_cast<std::uint32_t>(Wrap(static_cast<int>(std::floor(p.x * 2.0F)), 2));
  const auto sy = static_cast<std::uint32_t>(Wrap(static_cast<int>(std::floor(p.y * 2.0F)), 2));
  return {edge, Hash(sx, sy, 0x51ABU)};
}

struct Crack {
  V2 a;
  V2 b;
};

// Cracks are random walks inside each slab, kept clear of the joints.
std::vector<Crack> MakeCracks() {
  // Lays one or two walks of seven steps in each of the four slabs. Every walk has its own seeded
  // generator, so changing one leaves the others as they were.
  std::vector<Crack> cracks;
  for (std::uint32_t slab = 0; slab < 4; ++slab) {
    // NOLINTNEXTLINE(bugprone-integer-division): the slab's row is meant to be whole
    const V2 origin(0.5F * static_cast<float>(slab % 2U), 0.5F * static_cast<float>(slab / 2U));
    const int count = 1 + static_cast<int>(Hash(slab, 0xC4AC0U) % 2U);
    for (int c = 0; c < count; ++c) {
      Random rnd(Hash(slab, static_cast<std::uint32_t>(c), 0xC4AC1U));
      // A slab is 0.5 wide, so starting at 0.08 to 0.42 leaves room in every direction.
      V2 at = origin + V2(rnd.Range(0.08F, 0.42F), rnd.Range(0.08F, 0.42F));
      float heading = rnd.Range(0.0F, kTau);
      for (int s = 0; s < 7; ++s) {
        heading += rnd.Range(-0.9F, 0.9F);
        V2 next = at + V2(std::cos(heading), std::sin(heading)) * rnd.Range(0.03F, 0.06F);
        // Holds the walk 0.03 inside the slab. That is more than the 0.02 over which Floor shades
        // a crack, so no crack's effect reaches over a joint or the tile's edge.
        next = glm::clamp(next, origin + V2(0.03F), origin + V2(0.47F));
        cracks.push_back({at, next});
        at = next;
      }
    }
  }
  return cracks;
}

// Tests every crack piece for each point and takes the root only at the end. It does not wrap p,
// so the caller must bring the point into 0..1 first.
float CrackDistance(V2 p) {
  static const std::vector<Crack> cracks = MakeCracks();
  float best = 1e9F;
  for (const Crack& c : cracks) {
    const V2 pa = p - c.a;
    const V2 ba = c.b - c.a;
    // A step pressed into the slab's corner by the clamp can have no length; the lower limit keeps
    // that from dividing by zero.
    const float h = std::clamp(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-9F), 0.0F, 1.0F);
    best = std::min(best, glm::dot(pa - ba * h, pa - ba * h));
  }
  return std::sqrt(best);
}

// Gives a stone its own brightness and warmth. A spread of 0.3 means a factor from 0.85 to 1.15;
// the warmth adds up to 0.02 to red and takes the same from blue, or the reverse.
C4 StoneTint(std::uint32_t id, C4 base, float spread) {
  const float k = 1.0F + spread * (Unit(id) - 0.5F);
  const float warm = 0.04F * (Unit(Hash(id)) - 0.5F);
  return {base.r * k + warm, base.g * k, base.b * k - warm, 1.0F};
}

// Variant 0 is flagstones, 2 is cobbles, and any other value gives slabs, with cracks only for 1.
// The pattern gives a height and a stone id, the height gives the shading, and noise goes over the
// whole. The joint pattern does not depend on `size`, so a low picture shows the same stones.
Image Floor(int variant, int size) {
  Canvas c(size, size);
  const C4 base = Rgb(0x6A6258);
  const C4 joint = Rgb(0x221E1A);
  const float px = 1.0F / static_cast<float>(size);
  // Light falls from the picture's upper left.
  const V2 light = glm::normalize(V2(-1.0F, -1.0F));
  c.Fill([&](V2 p) {
    const float grain = Fbm(p, 8, 4, 0xA11U + static_cast<std::uint32_t>(variant));
    const float blotch = Fbm(p, 3, 3, 0xB22U + static_cast<std::uint32_t>(variant));
    C4 colour;
    if (variant == 2) {
      // Cobbles: rounded stones of a jittered cell grid, dark gaps between.
      const Cell cell = Voronoi(p, 6, 0.85F, 0xC0BU);
      // Half the gap between the two nearest distances, which is close to the distance from the
      // border between the stones.
      const float edge = (cell.f2 - cell.f1) * 0.5F;
      const float h = Bevel(edge - 0.006F, 0.03F);
      const V2 toCentre = p - cell.centre;
      // Lights the rim by the direction it faces. The factor 1 - h fades this out towards the flat
      // top, and the tiny offset avoids normalising a zero vector at the exact centre.
      const float slope = glm::dot(glm::normalize(toCentre + V2(1e-6F)), light) * (1.0F - h);
      const C4 stone = StoneTint(cell.id, Shade(base, 1.02F), 0.35F);
      colour = Mix(joint, Shade(stone, 1.0F + 0.45F * slope), Smooth(0.0F, 0.25F, h));
    } else {
      // Two independent noise fields, centred on zero, bend the joints so they do not look ruled.
      // The second is read at a shifted place, which is fine because the noise wraps.
      const V2 warp = V2(Fbm(p, 4, 2, 0xD33U), Fbm(p + V2(0.37F, 0.61F), 4, 2, 0xD34U)) - V2(0.5F);
      // The joints are set off the tile's edges, so the edges do not all fall on a joint.
      V2 q = p + warp * 0.018F + (variant == 0 ? V2(0.0F, 0.17F) : V2(0.27F, 0.23F));
      // Brings the point into 0..1. Flagstone and Slab wrap by themselves, but CrackDistance does
      // not.
      q -= glm::floor(q);
      auto height = [&](V2 at) {
        const Stone s = variant == 0 ? Flagstone(at) : Slab(at);
        // Taking 0.004 off leaves a flat joint about 0.008 wide between two stones before the
        // bevel begins.
        return Bevel(s.edge - 0.004F, 0.022F);
      };
      const Stone s = variant == 0 ? Flagstone(q) : Slab(q);
      const float h = height(q);
      // The height one and a half pixels away from the light minus the height the same way towards
      // it. On a stone's upper-left bevel the ground rises away from the light, so the result is
      // positive and the edge turns bright.
      const float slope = height(q - light * px * 1.5F) - height(q + light * px * 1.5F);
      const C4 stone = StoneTint(s.id, base, variant == 0 ? 0.3F : 0.2F);
      colour = Mix(joint, Shade(stone, 1.0F + 0.5F * slope), Smooth(0.0F, 0.3F, h));
      if (variant == 1) {
        const float crack = CrackDistance(q);
        // The crack is at its darkest within 0.0015 of its line and has faded out by 0.008.
        colour = Mix(Shade(joint, 1.2F), colour, Smooth(0.0F, 0.0065F, crack - 0.0015F));
        // Adds a pale lip beside the crack: brightness rises from a distance of 0.004 to a peak at
        // 0.012 and is back to normal at 0.02.
        colour = Shade(colour, 1.0F + 0.25F * Smooth(0.004F, 0.012F, crack) * (1.0F - Smooth(0.012F, 0.02F, crack)));
      }
    }
    // Noise varies the brightness between 0.78 and 1.18, on joints as well as stones.
    colour = Shade(colour, 0.78F + 0.4F * grain);
    colour = Mix(colour, Rgb(0x4A4038), 0.35F * Smooth(0.55F, 0.8F, blotch));  // damp stains
    colour.a = 1.0F;
    return colour;
  });
  return c.ToImage();
}

// Stone bricks: four courses, four bricks a course, every other course
// shifted half a brick. v runs up the wall, so the picture's first row is the
// wall's foot; light comes from above, which is down the picture.
Image Wall(int width) {
  // Half as tall as wide, so y runs 0..0.5 and holds four courses of 0.125.
  const int height = width / 2;
  Canvas c(width, height);
  const float px = 1.0F / static_cast<float>(width);
  const C4 mortar = Rgb(0x2A2724);
  const C4 stone = Rgb(0x77726A);
  auto brick = [](V2 p) {
    constexpr float kCourse = 0.125F;
    const float row = std::floor(p.y / kCourse);
    // The warp can push a point just past the first row, into row -1. Without the absolute value
    // fmod would return a negative shift there; with it, row -1 lines up with row 3, which it
    // wraps to.
    const float shift = std::fmod(std::abs(row), 2.0F) * 0.125F;
    const float fx = (p.x + shift) / 0.25F;
    const float cx = std::floor(fx);
    const float dx = std::min(fx - cx, 1.0F - (fx - cx)) * 0.25F;
    const float fy = p.y / kCourse - row;
    const float dy = std::min(fy, 1.0F - fy) * kCourse;
    // Four bricks a course and four courses, both wrapped, so a brick cut by the picture's edge
    // has one tint on both sides.
    const auto col = static_cast<std::uint32_t>(Wrap(static_cast<int>(cx), 4));
    const auto r = static_cast<std::uint32_t>(Wrap(static_cast<int>(row), 4));
    return Stone{std::min(dx, dy), Hash(col, r, 0xB41CU)};
  };
  const V2 light = glm::normalize(V2(-0.4F, 1.0F));
  c.Fill([&](V2 p) {
    // The picture spans y 0..0.5 (it is half as tall as wide); noise tiles in x.
    const V2 uv(p.x, p.y * 2.0F);
    const V2 warp = V2(Fbm(uv, 4, 2, 0xE11U), Fbm(uv + V2(0.3F, 0.7F), 4, 2, 0xE12U)) - V2(0.5F);
    const V2 q = p + warp * 0.012F;
    auto h = [&](V2 at) { return Bevel(brick(at).edge - 0.005F, 0.02F); };
    const Stone s = brick(q);
    // The same height difference as in Floor. The light's y is positive here, so the edge of a
    // brick that is higher up the wall gets the bright side.
    const float slope = h(q - light * px * 1.5F) - h(q + light * px * 1.5F);
    const C4 tint = StoneTint(s.id, stone, 0.3F);
    C4 colour = Mix(mortar, Shade(tint, 1.0F + 0.55F * slope), Smooth(0.0F, 0.3F, h(q)));
    colour = Shade(colour, 0.78F + 0.42F * Fbm(uv, 8, 4, 0xE13U));
    // Damp and a little moss along the wall's foot.
    const float foot = 1.0F - Smooth(0.0F, 0.1F, p.y);
    colour = Mix(colour, Rgb(0x3E4A30), 0.35F * foot * Fbm(uv, 6, 3, 0xE14U));
    colour.a = 1.0F;
    return colour;
  });
  return c.ToImage();
}

Image Fog() {
  Canvas c(256, 256);
  c.Fill([](V2 p) {
    // Displaces the noise by other noise, which pulls round blobs into wisps. All periods are
    // whole numbers, so the picture still tiles.
    const V2 warp(Fbm(p, 3, 2, 0xF061U), Fbm(p + V2(0.5F, 0.25F), 3, 2, 0xF062U));
    const float n = Fbm(p + (warp - V2(0.5F)) * 0.35F, 4, 5, 0xF063U);
    const float k = Smooth(0.3F, 0.7F, n);
    const float grey = 0.8F + 0.12F * k;
    // Thickness changes alpha far more than colour: alpha runs from 0.25 to 0.75, while the grey
    // moves only from 0.8 to 0.92.
    return C4(grey, grey, grey + 0.03F, 0.25F + 0.5F * k);
  });
  return c.ToImage();
}

// The dark over a tile not yet seen: nearly opaque, so no floor shows through, and soft towards
// the sides whose neighbours are seen (bits of `clear`: 1 towards -x, 2 -z, 4 +x, 8 +z; the
// picture's x runs along +x, its rows along +z). One layer, no overlap: the fog costs one pass.
Image FogTile(int clear) {
  Canvas c(64, 64);
  c.Fill([clear](V2 p) {
    const float k = Smooth(0.3F, 0.7F, Fbm(p, 3, 3, 0xF064U));
    const float shade = 0.045F + 0.014F * k;  // a faint grain: the same picture repeats tile after tile
    float alpha = clear == 0 ? 1.0F : 0.93F;  // deep in the dark it is drawn opaque: no blending to pay for
    // The order must match the bits of `clear`: entry 0 is the distance from the -x side, then -z,
    // +x and +z.
    const float toEdge[4] = {p.x, p.y, 1.0F - p.x, 1.0F - p.y};
    for (int side = 0; side < 4; ++side) {
      // Each seen side multiplies the alpha, so it drops to zero along that side and a corner
      // between two seen sides fades faster. For clear = 5 both the left and the right side fade.
      if ((clear & (1 << side)) != 0) alpha *= Smooth(0.0F, 0.45F, toEdge[side]);
    }
    return C4(shade, shade * 1.1F, shade * 1.45F, alpha);
  });
  return c.ToImage();
}

// ---- lit paths -------------------------------------------------------------------
// A warm glow on the floor: a pool at the centre and corridors to the sides.
// A corridor's cross-section at the tile edge depends only on the distance
// from the edge's midpoint, so neighbouring tiles meet without a seam.

// How far a corridor's glow reaches from its axis; wider than it looks, so the edge is soft.
constexpr float kCorridorReach = 0.28F;

// Brightness across a corridor: 1 on the axis, 0 from kCorridorReach outwards. The extra factor
// narrows the bright core, so a t of 0.5 gives 0.5 * 0.8 = 0.4.
float Across(float d) {
  const float t = 1.0F - Smooth(0.0F, kCorridorReach, d);
  return t * (0.6F + 0.4F * t);
}

// along: distance in from the edge; across: distance from the corridor's axis.
std::pair<float, float> SideAxes(V2 p, char side) {
  // Any letter other than L, R and T counts as the bottom side.
  switch (side) {
    case 'L':
      return {p.x, std::abs(p.y - 0.5F)};
    case 'R':
      return {1.0F - p.x, std::abs(p.y - 0.5F)};
    case 'T':
      return {p.y, std::abs(p.x - 0.5F)};
    default:
      return {1.0F - p.y, std::abs(p.x - 0.5F)};
  }
}

// Squaring the intensity keeps the dim outskirts ember-coloured and leaves the pale tone to the
// bright core. Colour and alpha fall together, so zero intensity is fully transparent.
C4 Glow(float intensity) {
  const float i = std::clamp(intensity, 0.0F, 1.0F);
  const glm::vec3 ember(1.0F, 0.48F, 0.1F);
  const glm::vec3 hot(1.0F, 0.84F, 0.46F);
  return {glm::mix(ember, hot, i * i), 0.45F * i};  // a trail, not a floodlight: the cleared fog shows the way too
}

Image LitPath(std::string_view sides) {
  Canvas c(128, 128);
  // The pool is recognised only as the first letter, so "CLT" means a pool with corridors to the
  // left and the top.
  const bool pool = !sides.empty() && sides.front() == 'C';
  const std::string_view edges = pool ? sides.substr(1) : sides;
  c.Fill([&](V2 p) {
    float dark = 1.0F;  // the product of (1 - each part) gives a soft union
    if (pool) {
      // The pool ends at a radius of 0.36, short of the tile's sides at 0.5. It therefore adds
      // nothing there, and the sides hold only the corridor's profile that the neighbour shares.
      const float t = 1.0F - Smooth(0.04F, 0.36F, glm::length(p - V2(0.5F)));
      dark *= 1.0F - t * (0.5F + 0.5F * t);
    }
    for (const char side : edges) {
      const auto [along, across] = SideAxes(p, side);
      // With a pool, a corridor stays at full strength to the middle and fades just past it, so
      // that the two merge. Without one it is a short stub, gone 0.25 in from the side.
      const float reach = pool ? 1.0F - Smooth(0.5F, 0.65F, along) : 1.0F - Smooth(0.1F, 0.25F, along);
      // Multiplying what is left dark lets parts overlap without exceeding 1: two parts of 0.5
      // leave 0.25 dark, which is an intensity of 0.75.
      dark *= 1.0F - Across(across) * reach;
    }
    return Glow(1.0F - dark);
  });
  return c.ToImage();
}

Image LitFull() {
  Canvas c(128, 128);
  // Both sines vanish at the sides, so the border has an even 0.55 all round and neighbouring full
  // tiles meet without a step; the middle rises to 0.8.
  c.Fill([](V2 p) { return Glow(0.55F + 0.25F * std::sin(kPi * p.x) * std::sin(kPi * p.y)); });
  return c.ToImage();
}

// ---- tap targets ----------------------------------------------------------------

auto Frame() { return Outline(RoundBox({0.5F, 0.5F}, {0.43F, 0.43F}, 0.09F), 0.024F); }

// Three layers from back to front: a faint fill, a wide soft glow and the crisp line. The line has
// to come last, or the glow would blur it.
void FramedTarget(Canvas& c, C4 colour) {
  c.Paint(RoundBox({0.5F, 0.5F}, {0.43F, 0.43F}, 0.09F), Alpha(colour, 0.12F), 2.0F);
  c.Paint(Grow(Frame(), 0.012F), Alpha(colour, 0.3F), 10.0F);
  c.Paint(Frame(), Alpha(colour, 0.9F), 1.2F);
}

Image HighlightGreen() {
  Canvas c(128, 128);
  const C4 green = Rgb(0x5CF070);
  FramedTarget(c, green);
  // An arrow pointing to the top edge: the picture turns with the move's direction.
  auto arrow = Polygon(
      {{0.5F, 0.15F}, {0.79F, 0.47F}, {0.61F, 0.47F}, {0.61F, 0.83F}, {0.39F, 0.83F}, {0.39F, 0.47F}, {0.21F, 0.47F}});
  // The dark rim is painted first and a little larger, so the arrow stays readable on light
  // floors.
  c.Paint(Grow(arrow, 0.03F), Alpha(Rgb(0x0C3A12), 0.85F), 1.5F);
  c.Paint(arrow, Vertical(Rgb(0xC8FFB0), Rgb(0x30C040), 0.15F, 0.83F));
  return c.ToImage();
}

// Where a run may begin: the green frame with a house in it, not a step's arrow (no way leads
// anywhere yet).
Image HighlightStart() {
  Canvas c(128, 128);
  const C4 green = Rgb(0x5CF070);
  FramedTarget(c, green);
  // Roof and walls overlap between y 0.46 and 0.47, so the union shows no gap at the eaves.
  auto house = Union(Polygon({{0.5F, 0.27F}, {0.72F, 0.47F}, {0.28F, 0.47F}}),
                     Polygon({{0.33F, 0.46F}, {0.67F, 0.46F}, {0.67F, 0.73F}, {0.33F, 0.73F}}));
  auto door = Polygon({{0.45F, 0.58F}, {0.55F, 0.58F}, {0.55F, 0.73F}, {0.45F, 0.73F}});
  c.Paint(Grow(house, 0.03F), Alpha(Rgb(0x0C3A12), 0.85F), 1.5F);
  c.Paint(house, Vertical(Rgb(0xC8FFB0), Rgb(0x30C040), 0.27F, 0.73F));
  c.Paint(door, Alpha(Rgb(0x0C3A12), 0.9F));
  return c.ToImage();
}

Image HighlightRed() {
  Canvas c(128, 128);
  const C4 red = Rgb(0xE02A22);
  // Danger is an octagon with an exclamation mark: a different shape from the
  // arrow, not only a different colour.
  auto octagon = Polygon(Regular({0.5F, 0.5F}, 0.43F, 8, 22.5F));
  c.Paint(octagon, Alpha(red, 0.14F), 2.0F);
  // Glow first, then the sharp line over it, in the same order as FramedTarget.
  c.Paint(Outline(octagon, 0.06F), Alpha(red, 0.3F), 10.0F);
  c.Paint(Outline(octagon, 0.034F), Alpha(red, 0.92F), 1.2F);
  auto bar = Polygon({{0.435F, 0.23F}, {0.565F, 0.23F}, {0.535F, 0.6F}, {0.465F, 0.6F}});
  auto mark = Union(bar, Circle({0.5F, 0.72F}, 0.058F));
  c.Paint(Grow(mark, 0.03F), Alpha(Rgb(0x3A0806), 0.85F), 1.5F);
  c.Paint(mark, Vertical(Rgb(0xFFA080), Rgb(0xB81408), 0.23F, 0.78F));
  return c.ToImage();
}

Image HighlightGrey() {
  Canvas c(128, 128);
  const C4 grey = Rgb(0xC8C8C8);
  c.Paint(RoundBox({0.5F, 0.5F}, {0.43F, 0.43F}, 0.09F), Alpha(grey, 0.1F), 2.0F);
  c.Paint(Frame(), Alpha(grey, 0.75F), 1.2F);
  // Only a plain ring in the middle and no glow round the frame, which keeps this target quieter
  // than the coloured ones.
  c.Paint(Outline(Circle({0.5F, 0.5F}, 0.2F), 0.02F), Alpha(grey, 0.55F), 1.2F);
  return c.ToImage();
}

// An eye inside a ring of rune ticks.
Image HighlightClairvoyance() {
  Canvas c(128, 128);
  const C4 violet = Rgb(0xC078FF);
  c.Paint(Circle({0.5F, 0.5F}, 0.44F), Alpha(violet, 0.1F), 2.0F);
  c.Paint(Outline(Circle({0.5F, 0.5F}, 0.42F), 0.05F), Alpha(violet, 0.3F), 8.0F);
  c.Paint(Outline(Circle({0.5F, 0.5F}, 0.42F), 0.022F), Alpha(violet, 0.9F), 1.2F);
  for (int i = 0; i < 12; ++i) {
    const float a = static_cast<float>(i) / 12.0F * kTau;
    const V2 d(std::cos(a), std::sin(a));
    // Every third tick is longer: 4 of the 12 start at 0.32, the others at 0.355.
    const float inner = i % 3 == 0 ? 0.32F : 0.355F;
    c.Paint(Segment(V2(0.5F) + d * inner, V2(0.5F) + d * 0.39F, 0.009F), Alpha(violet, 0.85F));
  }
  // Two circles of radius 0.42, set 0.31 above and below the middle, overlap in an almond 0.11
  // high each way. The iris of radius 0.1 just fits inside.
  auto almond = Intersect(Circle({0.5F, 0.81F}, 0.42F), Circle({0.5F, 0.19F}, 0.42F));
  c.Paint(Grow(almond, 0.02F), Alpha(Rgb(0x240838), 0.85F), 1.5F);
  c.Paint(almond, Rgb(0xF0E4FF));
  c.Paint(Circle({0.5F, 0.5F}, 0.1F), Dome(Rgb(0x9A3AE8), {0.5F, 0.5F}, 0.1F));
  c.Paint(Circle({0.5F, 0.5F}, 0.045F), Rgb(0x180822));
  c.Paint(Circle({0.47F, 0.47F}, 0.018F), Rgb(0xFFFFFF));
  return c.ToImage();
}

Image TapHint() {
  Canvas c(128, 128);
  const C4 white(1.0F);
  c.Paint(Circle({0.5F, 0.5F}, 0.16F), Alpha(white, 0.25F), 16.0F);
  c.Paint(Circle({0.5F, 0.5F}, 0.1F), Alpha(white, 0.95F), 1.5F);
  const float radii[] = {0.22F, 0.33F, 0.43F};
  const float alpha[] = {0.75F, 0.5F, 0.28F};
  // The rings get thinner and fainter outwards, from 0.03 wide at alpha 0.75 to 0.02 at 0.28, as a
  // ripple does.
  for (int i = 0; i < 3; ++i) {
    c.Paint(Outline(Circle({0.5F, 0.5F}, radii[i]), 0.03F - 0.005F * static_cast<float>(i)), Alpha(white, alpha[i]),
            1.5F);
  }
  return c.ToImage();
}

// ---- portraits -------------------------------------------------------------------

struct Face {
  C4 skin = Rgb(0xE8B896);
  C4 eyes = Rgb(0x2A1C14);
  bool shadowed = false;  // under a hood: the face sits in shade
};

// `width` is half the face's width and moves only the head and ears; eyes, brows, nose and mouth
// stay where they are. The parts go from back to front, so beards, masks and helmets have to be
// painted after this call.
void DrawFace(Canvas& c, const Face& f, float width = 0.16F) {
  const C4 skin = f.shadowed ? Shade(f.skin, 0.62F) : f.skin;
  c.Paint(Circle({0.5F - width - 0.005F, 0.53F}, 0.035F), Shade(skin, 0.9F));
  c.Paint(Circle({0.5F + width + 0.005F, 0.53F}, 0.035F), Shade(skin, 0.9F));
  c.Paint(Ellipse({0.5F, 0.52F}, {width, 0.19F}), Dome(skin, {0.5F, 0.5F}, 0.19F, 0.25F));
  for (const float s : {-1.0F, 1.0F}) {
    c.Paint(Ellipse({0.5F + s * 0.06F, 0.5F}, {0.03F, 0.019F}), f.shadowed ? Rgb(0xE8D890) : Rgb(0xF4F0EA));
    c.Paint(Circle({0.5F + s * 0.06F, 0.502F}, 0.014F), f.eyes);
    c.Paint(Segment({0.5F + s * 0.03F, 0.455F}, {0.5F + s * 0.095F, 0.45F}, 0.009F), Shade(skin, 0.55F));
  }
  c.Paint(Segment({0.5F, 0.51F}, {0.505F, 0.585F}, 0.012F), Shade(skin, 0.8F));
  c.Paint(Segment({0.465F, 0.64F}, {0.535F, 0.64F}, 0.008F), Rgb(0x8A3A30));
}

void Shoulders(Canvas& c, C4 colour) {
  // The box is centred on the bottom edge, so its lower half falls outside the canvas and only the
  // rounded top shows.
  c.Paint(RoundBox({0.5F, 1.0F}, {0.37F, 0.24F}, 0.17F),
          Vertical(Shade(colour, 1.15F), Shade(colour, 0.7F), 0.78F, 1.0F));
}

void Neck(Canvas& c, C4 skin) { c.Paint(RoundBox({0.5F, 0.74F}, {0.07F, 0.09F}, 0.02F), Shade(skin, 0.8F)); }

Image Portrait(std::string_view hero) {
  Canvas bg(128, 128);
  const C4 rimLight = Rgb(0xE0B070);
  const C4 rimDark = Rgb(0x6A4420);
  // The colour kept for a name that matches none of those below; such a name also gets the hooded
  // figure of the final branch.
  C4 back = Rgb(0x20242E);
  if (hero == "Warrior") back = Rgb(0x3A1818);
  if (hero == "Mage") back = Rgb(0x18204A);
  if (hero == "Ranger") back = Rgb(0x183020);
  if (hero == "Barbarian") back = Rgb(0x3A2614);
  if (hero == "Knight") back = Rgb(0x2A2E3A);
  if (hero == "Thief") back = Rgb(0x261A32);
  bg.Paint(Circle({0.5F, 0.5F}, 0.47F),
           [&](V2 p) { return Shade(back, 1.35F - 0.9F * glm::length(p - V2(0.5F, 0.4F))); });
  // The figure is painted on its own layer, then clipped to the disc.
  Canvas c(128, 128);
  Face face;
  if (hero == "Warrior") {
    Shoulders(c, Rgb(0xA82420));
    for (const float s : {-1.0F, 1.0F})
      c.Paint(Circle({0.5F + s * 0.27F, 0.86F}, 0.11F), Dome(Rgb(0xB8C0C8), {0.5F + s * 0.27F, 0.86F}, 0.11F));
    c.Paint(Polygon({{0.44F, 0.8F}, {0.56F, 0.8F}, {0.5F, 0.9F}}), Rgb(0xE0B040));
    Neck(c, face.skin);
    DrawFace(c, face);
    c.Paint(Polygon({{0.42F, 0.6F}, {0.5F, 0.585F}, {0.58F, 0.6F}, {0.6F, 0.625F}, {0.5F, 0.61F}, {0.4F, 0.625F}}),
            Rgb(0x5A3418));
    const C4 steel = Rgb(0xA8B2BC);
    // The box keeps only the part of the circle above y = 0.48, which makes a cap.
    auto dome = Intersect(Circle({0.5F, 0.5F}, 0.195F), RoundBox({0.5F, 0.38F}, {0.3F, 0.1F}, 0.0F));
    // One horn is written out and the other is its mirror image. Both come before the cap, which
    // hides their roots.
    for (const auto& horn : {std::vector<V2>{{0.34F, 0.42F},
                                             {0.25F, 0.38F},
                                             {0.18F, 0.29F},
                                             {0.17F, 0.14F},
                                             {0.23F, 0.25F},
                                             {0.3F, 0.31F},
                                             {0.36F, 0.33F}}}) {
      Outlined(c, Polygon(horn), Vertical(Rgb(0xB8A888), Rgb(0xF4ECD8), 0.14F, 0.42F), 0.02F);
      Outlined(c, Polygon(Mirrored(horn)), Vertical(Rgb(0xB8A888), Rgb(0xF4ECD8), 0.14F, 0.42F), 0.02F);
    }
    Outlined(c, dome, Dome(steel, {0.5F, 0.42F}, 0.2F), 0.015F);
    c.Paint(RoundBox({0.5F, 0.465F}, {0.2F, 0.022F}, 0.01F), Shade(steel, 0.8F));
    c.Paint(RoundBox({0.5F, 0.53F}, {0.016F, 0.07F}, 0.008F), Shade(steel, 0.9F));
  } else if (hero == "Mage") {
    const C4 blue = Rgb(0x2C48B8);
    const C4 gold = Rgb(0xF0C048);
    Shoulders(c, blue);
    c.Paint(Polygon({{0.38F, 0.78F}, {0.62F, 0.78F}, {0.5F, 0.98F}}), gold);
    Neck(c, face.skin);
    DrawFace(c, face, 0.15F);
    c.Paint(Polygon({{0.36F, 0.57F}, {0.64F, 0.57F}, {0.62F, 0.76F}, {0.5F, 0.93F}, {0.38F, 0.76F}}),
            Vertical(Rgb(0xFFFFFF), Rgb(0xC8C8D0), 0.57F, 0.93F));
    c.Paint(Polygon({{0.4F, 0.6F}, {0.5F, 0.58F}, {0.6F, 0.6F}, {0.62F, 0.64F}, {0.5F, 0.62F}, {0.38F, 0.64F}}),
            Rgb(0xE8E8EE));
    // The beard has just covered the mouth that DrawFace painted, so the mouth is drawn again on
    // top.
    c.Paint(Segment({0.47F, 0.66F}, {0.53F, 0.66F}, 0.007F), Rgb(0x8A3A30));
    const C4 hat = Rgb(0x2238A0);
    auto cone =
        Polygon({{0.32F, 0.38F}, {0.68F, 0.38F}, {0.61F, 0.2F}, {0.74F, 0.06F}, {0.52F, 0.14F}, {0.42F, 0.24F}});
    Outlined(c, cone, Vertical(Rgb(0x3A56D0), Rgb(0x1A2A80), 0.06F, 0.38F), 0.018F);
    Outlined(c, RoundBox({0.5F, 0.385F}, {0.29F, 0.035F}, 0.03F), Shade(hat, 0.9F), 0.015F);
    c.Paint(RoundBox({0.5F, 0.35F}, {0.17F, 0.018F}, 0.0F), gold);
    c.Paint(Polygon(StarPoints({0.52F, 0.26F}, 0.04F, 0.42F)), gold);
    c.Paint(Polygon(StarPoints({0.62F, 0.15F}, 0.025F, 0.42F)), gold);
  } else if (hero == "Ranger") {
    const C4 green = Rgb(0x2E7032);
    Shoulders(c, Rgb(0x24572A));
    c.Paint(Segment({0.3F, 0.8F}, {0.72F, 1.02F}, 0.028F), Rgb(0x6A4424));
    for (int i = 0; i < 3; ++i) {
      const float x = 0.74F + 0.035F * static_cast<float>(i);
      c.Paint(Polygon({{x - 0.02F, 0.78F}, {x + 0.02F, 0.78F}, {x, 0.66F}}), i == 1 ? Rgb(0xF0EEE4) : Rgb(0xD8382C));
    }
    auto hood =
        Union(Circle({0.5F, 0.5F}, 0.235F), Polygon({{0.3F, 0.38F}, {0.5F, 0.18F}, {0.56F, 0.13F}, {0.7F, 0.38F}}));
    Outlined(c, hood, Dome(green, {0.5F, 0.45F}, 0.25F), 0.015F);
    // A dark opening wider than the face that follows, 0.175 against 0.14, so a ring of shadow
    // stays visible inside the hood.
    c.Paint(Ellipse({0.5F, 0.55F}, {0.175F, 0.205F}), Rgb(0x102412));
    face.shadowed = false;
    face.skin = Shade(face.skin, 0.85F);
    DrawFace(c, face, 0.14F);
    c.Paint(RoundBox({0.5F, 0.36F}, {0.16F, 0.05F}, 0.04F), Shade(green, 0.75F));
  } else if (hero == "Barbarian") {
    const C4 hair = Rgb(0xD05A18);
    face.skin = Rgb(0xD89A70);
    // The hair behind the head has to come before shoulders, neck and face, which cover its
    // middle.
    c.Paint(Circle({0.5F, 0.47F}, 0.245F), [&](V2 p) { return Shade(hair, 0.85F + 0.3F * Fbm(p, 8, 2, 0x4A1U)); });
    Shoulders(c, face.skin);
    c.Paint(RoundBox({0.5F, 0.84F}, {0.33F, 0.06F}, 0.06F),
            [](V2 p) { return Shade(Rgb(0x7A5A3A), 0.75F + 0.5F * Fbm(p, 16, 2, 0xF0AU)); });
    Neck(c, face.skin);
    for (const float s : {-1.0F, 1.0F}) {
      for (int i = 0; i < 4; ++i) {
        const float y = 0.56F + 0.08F * static_cast<float>(i);
        // Braid beads shrink down the side, from a radius of 0.038 to 0.026, in alternating shades
        // so they can be told apart.
        c.Paint(Circle({0.5F + s * 0.2F, y}, 0.038F - 0.004F * static_cast<float>(i)),
                Shade(hair, i % 2 == 0 ? 1.0F : 0.85F));
      }
      c.Paint(RoundBox({0.5F + s * 0.2F, 0.86F}, {0.03F, 0.012F}, 0.005F), Rgb(0xD8B04A));
    }
    DrawFace(c, face, 0.155F);
    auto beard = Polygon(
        {{0.33F, 0.55F}, {0.4F, 0.6F}, {0.6F, 0.6F}, {0.67F, 0.55F}, {0.65F, 0.72F}, {0.5F, 0.86F}, {0.35F, 0.72F}});
    c.Paint(beard, [&](V2 p) { return Shade(hair, 0.9F + 0.25F * Fbm(p, 12, 2, 0xBEAU)); });
    c.Paint(Ellipse({0.5F, 0.655F}, {0.04F, 0.018F}), Rgb(0x4A1A10));
    for (const float s : {-1.0F, 1.0F}) {
      c.Paint(Segment({0.5F + s * 0.03F, 0.445F}, {0.5F + s * 0.1F, 0.465F}, 0.013F), Shade(hair, 0.7F));
    }
    c.Paint(RoundBox({0.5F, 0.3F}, {0.16F, 0.04F}, 0.04F), hair);
  } else if (hero == "Knight") {
    const C4 silver = Rgb(0xDCE0E8);
    const C4 gold = Rgb(0xE8B840);
    Shoulders(c, Rgb(0xF0EEE6));
    for (const float s : {-1.0F, 1.0F}) {
      const V2 at(0.5F + s * 0.27F, 0.86F);
      c.Paint(Circle(at, 0.12F), Dome(silver, at, 0.12F));
      c.Paint(Outline(Circle(at, 0.12F), 0.018F), gold);
    }
    c.Paint(RoundBox({0.5F, 0.9F}, {0.012F, 0.1F}, 0.0F), gold);
    c.Paint(RoundBox({0.5F, 0.86F}, {0.06F, 0.012F}, 0.0F), gold);
    // A plume of six overlapping discs along a curve, from (0.52, 0.25) to (0.70, 0.37), shrinking
    // from 0.07 to 0.035. The helmet is painted afterwards and covers its root.
    for (int i = 0; i < 6; ++i) {
      const float t = static_cast<float>(i) / 5.0F;
      const V2 at(0.52F + 0.18F * t, 0.25F - 0.06F * std::sin(t * kPi) + 0.12F * t * t);
      c.Paint(Circle(at, 0.07F - 0.035F * t), Mix(gold, Rgb(0xFFF6D8), t));
    }
    // No face is drawn under this helmet; dark slits stand in for it.
    auto helm = RoundBox({0.5F, 0.5F}, {0.175F, 0.22F}, 0.09F);
    Outlined(c, helm, Dome(silver, {0.5F, 0.45F}, 0.22F), 0.015F);
    c.Paint(RoundBox({0.5F, 0.48F}, {0.13F, 0.017F}, 0.008F), Rgb(0x0E1216));
    c.Paint(RoundBox({0.5F, 0.6F}, {0.012F, 0.06F}, 0.006F), Rgb(0x0E1216));
    c.Paint(RoundBox({0.5F, 0.36F}, {0.014F, 0.08F}, 0.0F), gold);
    c.Paint(Outline(helm, 0.014F), gold);
  } else {
    const C4 purple = Rgb(0x542A78);
    Shoulders(c, Rgb(0x3A2C48));
    auto hood =
        Union(Circle({0.5F, 0.5F}, 0.225F), Polygon({{0.32F, 0.37F}, {0.46F, 0.16F}, {0.5F, 0.1F}, {0.68F, 0.37F}}));
    Outlined(c, hood, Dome(purple, {0.5F, 0.45F}, 0.25F), 0.015F);
    c.Paint(Ellipse({0.5F, 0.55F}, {0.165F, 0.2F}), Rgb(0x120A18));
    face.shadowed = true;
    face.eyes = Rgb(0x1A0E08);
    DrawFace(c, face, 0.135F);
    // The mask lies over the lower face and hides the mouth, so it must follow DrawFace.
    c.Paint(RoundBox({0.5F, 0.64F}, {0.165F, 0.075F}, 0.05F), Vertical(Rgb(0x9A86AC), Rgb(0x5E4E70), 0.57F, 0.72F));
    c.Paint(Segment({0.38F, 0.7F}, {0.62F, 0.62F}, 0.006F), Rgb(0x4A3A5A));
  }
  // Clip the figure to the disc and lay it on the background, then the rim.
  auto inside = Circle({0.5F, 0.5F}, 0.445F);
  // Shapes have no clipping of their own, so the finished figure is cut here, pixel by pixel, and
  // then blended over the background.
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      C4 f = c.Get(x, y);
      // The distance times 128 is in pixels, which gives the cut a soft edge one pixel wide.
      f.a *= Smooth(0.0F, 1.0F, 0.5F - inside(c.At(x, y)) * 128.0F);
      C4& d = bg.Get(x, y);
      const float a = f.a + d.a * (1.0F - f.a);
      if (a > 1e-6F) d = C4((glm::vec3(f) * f.a + glm::vec3(d) * d.a * (1.0F - f.a)) / a, a);
    }
  }
  // The rim spans radii 0.437 to 0.487 and so covers the edge of the clip at 0.445. Painted any
  // earlier, it would lie beneath the figure.
  bg.Paint(Outline(Circle({0.5F, 0.5F}, 0.462F), 0.05F), Vertical(rimLight, rimDark, 0.03F, 0.97F));
  bg.Paint(Outline(Circle({0.5F, 0.5F}, 0.44F), 0.008F), Alpha(Rgb(0x2A1A0A), 0.8F));
  return bg.ToImage();
}

// ---- icons ---------------------------------------------------------------------------

constexpr C4 kInk{0.07F, 0.05F, 0.05F, 0.92F};

// `round` chooses between a ball-shaped flask and a straight bottle with a label and a green
// cross. Liquid colour and shape differ together, so the two icons can be told apart without
// colour.
void Flask(Canvas& c, C4 liquid, bool round) {
  auto neck = RoundBox({0.5F, 0.24F}, {0.08F, 0.12F}, 0.03F);
  auto cork = RoundBox({0.5F, 0.12F}, {0.09F, 0.05F}, 0.03F);
  if (round) {
    auto body = Circle({0.5F, 0.62F}, 0.28F);
    // The ink goes under the union of all parts at once, so there is an outline round the whole
    // and no dark line between neck and body.
    c.Paint(Grow(Union(Union(body, neck), cork), 0.04F), kInk);
    c.Paint(neck, Rgb(0xD8ECF0));
    c.Paint(cork, Rgb(0x9A6A3A));
    c.Paint(body, Dome(liquid, {0.5F, 0.62F}, 0.28F, 0.4F));
  } else {
    auto body = RoundBox({0.5F, 0.62F}, {0.22F, 0.27F}, 0.1F);
    c.Paint(Grow(Union(Union(body, neck), cork), 0.04F), kInk);
    c.Paint(neck, Rgb(0xD8ECF0));
    c.Paint(cork, Rgb(0x9A6A3A));
    c.Paint(body, Dome(liquid, {0.5F, 0.6F}, 0.27F, 0.4F));
    c.Paint(RoundBox({0.5F, 0.64F}, {0.14F, 0.12F}, 0.03F), Rgb(0xF2EEDC));
    c.Paint(RoundBox({0.5F, 0.64F}, {0.025F, 0.085F}, 0.0F), Rgb(0x1E8A2A));
    c.Paint(RoundBox({0.5F, 0.64F}, {0.085F, 0.025F}, 0.0F), Rgb(0x1E8A2A));
  }
  c.Paint(Ellipse({0.4F, 0.52F}, {0.05F, 0.08F}), Alpha(C4(1.0F), 0.55F), 2.0F);
}

Image IconPotion() {
  Canvas c(64, 64);
  Flask(c, Rgb(0xE0202C), true);
  return c.ToImage();
}

Image IconAntidote() {
  Canvas c(64, 64);
  Flask(c, Rgb(0x3AC848), false);
  return c.ToImage();
}

Image IconScroll() {
  Canvas c(64, 64);
  const C4 paper = Rgb(0xEEDDB0);
  auto sheet = RoundBox({0.5F, 0.5F}, {0.3F, 0.24F}, 0.03F);
  auto rolls = Union(RoundBox({0.2F, 0.5F}, {0.06F, 0.3F}, 0.05F), RoundBox({0.8F, 0.5F}, {0.06F, 0.3F}, 0.05F));
  c.Paint(Grow(Union(sheet, rolls), 0.04F), kInk);
  c.Paint(sheet, Vertical(paper, Shade(paper, 0.85F), 0.26F, 0.74F));
  c.Paint(rolls, Vertical(Shade(paper, 0.95F), Shade(paper, 0.7F), 0.2F, 0.8F));
  for (int i = 0; i < 3; ++i) {
    const float y = 0.38F + 0.09F * static_cast<float>(i);
    // The last line of writing stops at 0.5 instead of 0.66, like the end of a paragraph.
    c.Paint(Segment({0.32F, y}, {i == 2 ? 0.5F : 0.66F, y}, 0.012F), Rgb(0x8A7048));
  }
  c.Paint(Circle({0.62F, 0.66F}, 0.085F), Dome(Rgb(0xC8202A), {0.62F, 0.66F}, 0.085F));
  return c.ToImage();
}

Image IconTorch() {
  Canvas c(64, 64);
  auto stick = Segment({0.36F, 0.88F}, {0.58F, 0.44F}, 0.055F);
  auto flame = Union(Circle({0.6F, 0.34F}, 0.15F), Polygon({{0.46F, 0.32F}, {0.74F, 0.3F}, {0.68F, 0.04F}}));
  c.Paint(Grow(Union(stick, flame), 0.04F), kInk);
  c.Paint(stick, Rgb(0x7A4A24));
  c.Paint(Segment({0.53F, 0.54F}, {0.59F, 0.42F}, 0.07F), Rgb(0x3A2414));
  c.Paint(flame, Vertical(Rgb(0xE8401A), Rgb(0xFFC040), 0.04F, 0.48F));
  c.Paint(Circle({0.6F, 0.37F}, 0.075F), Rgb(0xFFF0A0), 2.0F);
  return c.ToImage();
}

// A green drop with a skull in it.
Image IconPoison() {
  Canvas c(64, 64);
  auto drop = Union(Circle({0.5F, 0.62F}, 0.28F), Polygon({{0.26F, 0.5F}, {0.5F, 0.06F}, {0.74F, 0.5F}}));
  // Passes its own rim width and the shared ink colour, since the defaults of Outlined differ
  // slightly from the look of the icons.
  Outlined(c, drop, Dome(Rgb(0x48D040), {0.5F, 0.55F}, 0.3F, 0.45F), 0.04F, kInk);
  const C4 bone = Rgb(0x12300E);
  c.Paint(Circle({0.5F, 0.6F}, 0.14F), bone);
  c.Paint(RoundBox({0.5F, 0.75F}, {0.085F, 0.05F}, 0.02F), bone);
  for (const float s : {-1.0F, 1.0F}) c.Paint(Circle({0.5F + s * 0.055F, 0.6F}, 0.04F), Rgb(0x9CF088));
  c.Paint(Polygon({{0.5F, 0.66F}, {0.47F, 0.7F}, {0.53F, 0.7F}}), Rgb(0x9CF088));
  return c.ToImage();
}

// Corners in order from the upper left. IconBlock uses them twice, for the gold plate and for the
// smaller blue field, so a change here alters both.
std::vector<V2> HeaterShield() {
  return {{0.2F, 0.12F}, {0.8F, 0.12F}, {0.8F, 0.45F}, {0.72F, 0.68F}, {0.5F, 0.9F}, {0.28F, 0.68F}, {0.2F, 0.45F}};
}

Image IconBlock() {
  Canvas c(64, 64);
  auto shield = Polygon(HeaterShield());
  Outlined(c, shield, Rgb(0xD8B048), 0.04F, kInk);
  std::vector<V2> inner = HeaterShield();
  // Shrinks the outline towards a point near its middle, which leaves a gold border: the top edge
  // moves from y 0.12 to 0.47 - 0.35 * 0.78 = 0.197.
  for (V2& p : inner) p = V2(0.5F, 0.47F) + (p - V2(0.5F, 0.47F)) * 0.78F;
  c.Paint(Polygon(inner), Dome(Rgb(0x4A6AC8), {0.5F, 0.45F}, 0.35F, 0.4F));
  c.Paint(RoundBox({0.5F, 0.48F}, {0.04F, 0.26F}, 0.0F), Rgb(0xF0E6C8));
  c.Paint(RoundBox({0.5F, 0.4F}, {0.2F, 0.04F}, 0.0F), Rgb(0xF0E6C8));
  return c.ToImage();
}

Image IconClairvoyance() {
  Canvas c(64, 64);
  auto almond = Intersect(Circle({0.5F, 0.9F}, 0.55F), Circle({0.5F, 0.1F}, 0.55F));
  Outlined(c, almond, Rgb(0xF4EEFF), 0.045F, kInk);
  c.Paint(Circle({0.5F, 0.5F}, 0.17F), Dome(Rgb(0xA040F0), {0.5F, 0.5F}, 0.17F, 0.4F));
  c.Paint(Circle({0.5F, 0.5F}, 0.075F), Rgb(0x140820));
  c.Paint(Circle({0.45F, 0.45F}, 0.035F), C4(1.0F));
  for (int i = 0; i < 5; ++i) {
    // Five rays from -150 to -30 degrees. Negative angles point up because y grows downwards, so
    // the rays fan out above the eye.
    const float a = glm::radians(-150.0F + 30.0F * static_cast<float>(i));
    const V2 d(std::cos(a), std::sin(a));
    Outlined(c, Segment(V2(0.5F, 0.52F) + d * 0.36F, V2(0.5F, 0.52F) + d * 0.46F, 0.022F), Rgb(0xC890FF), 0.025F, kInk);
  }
  return c.ToImage();
}

// s scales everything round c: the lobes reach 1.05 * s to each side and the tip lies 1.1 * s
// below the centre.
auto Heart(V2 c, float s) {
  return Union(Union(Circle(c + V2(-0.5F, -0.2F) * s, 0.55F * s), Circle(c + V2(0.5F, -0.2F) * s, 0.55F * s)),
               Polygon({c + V2(-1.0F, 0.02F) * s, c + V2(1.0F, 0.02F) * s, c + V2(0.0F, 1.1F) * s}));
}

Image IconRegeneration() {
  Canvas c(64, 64);
  auto heart = Heart({0.5F, 0.48F}, 0.32F);
  Outlined(c, heart, Dome(Rgb(0xE02838), {0.5F, 0.45F}, 0.35F, 0.4F), 0.04F, kInk);
  auto plus = Union(RoundBox({0.5F, 0.5F}, {0.05F, 0.17F}, 0.015F), RoundBox({0.5F, 0.5F}, {0.17F, 0.05F}, 0.015F));
  c.Paint(Grow(plus, 0.02F), Alpha(Rgb(0x5A0A10), 0.8F));
  c.Paint(plus, C4(1.0F));
  return c.ToImage();
}

Image IconTreasure() {
  Canvas c(64, 64);
  const C4 wood = Rgb(0x8A5028);
  const C4 gold = Rgb(0xF0C040);
  auto body = RoundBox({0.5F, 0.66F}, {0.36F, 0.2F}, 0.03F);
  // The upper half of an ellipse, cut off at y = 0.46, where the chest's body begins.
  auto lid = Intersect(Ellipse({0.5F, 0.46F}, {0.36F, 0.2F}), RoundBox({0.5F, 0.36F}, {0.4F, 0.1F}, 0.0F));
  c.Paint(Grow(Union(body, lid), 0.04F), kInk);
  c.Paint(body, Vertical(wood, Shade(wood, 0.7F), 0.46F, 0.86F));
  c.Paint(lid, Vertical(Shade(wood, 1.2F), wood, 0.26F, 0.46F));
  for (const float x : {0.28F, 0.72F}) c.Paint(RoundBox({x, 0.56F}, {0.035F, 0.32F}, 0.0F), gold);
  c.Paint(RoundBox({0.5F, 0.47F}, {0.36F, 0.025F}, 0.0F), Shade(gold, 0.85F));
  c.Paint(RoundBox({0.5F, 0.55F}, {0.07F, 0.08F}, 0.02F), gold);
  c.Paint(Circle({0.5F, 0.54F}, 0.022F), Rgb(0x2A1808));
  return c.ToImage();
}

// The board's ghost as the HUD shows it: the pale hooded shape with its torn hem, the dark hood
// opening and the red eyes it wakes with.
Image IconGhost() {
  Canvas c(64, 64);
  auto robe =
      Union(Circle({0.5F, 0.33F}, 0.2F), Polygon({{0.31F, 0.36F}, {0.69F, 0.36F}, {0.8F, 0.88F}, {0.2F, 0.88F}}));
  // Bites three circles out of the lower edge. They are centred below the hem at y 0.88, so only
  // their upper parts cut into it.
  auto torn = Subtract(Subtract(Subtract(robe, Circle({0.32F, 0.95F}, 0.09F)), Circle({0.52F, 0.97F}, 0.08F)),
                       Circle({0.71F, 0.95F}, 0.09F));
  Outlined(c, torn, Vertical(Rgb(0xEAF2FF), Rgb(0x90A8D8), 0.12F, 0.9F), 0.04F, kInk);
  c.Paint(Ellipse({0.5F, 0.36F}, {0.13F, 0.12F}), Rgb(0x141A2E));
  for (const float s : {-1.0F, 1.0F}) {
    c.Paint(Ellipse({0.5F + s * 0.055F, 0.35F}, {0.035F, 0.045F}), Rgb(0xFF2A16));
    c.Paint(Ellipse({0.5F + s * 0.055F, 0.34F}, {0.014F, 0.018F}), Rgb(0xFFC090));
  }
  return c.ToImage();
}

// A golden ring that frames a portrait on its turn; the middle stays clear.
Image IconTurn() {
  Canvas c(64, 64);
  const C4 gold = Rgb(0xFFCC48);
  // A wide glow beneath the sharp ring. Even with the 8-pixel feather nothing is painted closer
  // than about 0.28 to the centre, so a portrait shows through untouched.
  c.Paint(Outline(Circle({0.5F, 0.5F}, 0.4F), 0.1F), Alpha(gold, 0.45F), 8.0F);
  c.Paint(Outline(Circle({0.5F, 0.5F}, 0.41F), 0.07F), Vertical(Rgb(0xFFF0B0), Rgb(0xC88A20), 0.05F, 0.95F), 1.2F);
  c.Paint(Outline(Circle({0.5F, 0.5F}, 0.41F), 0.015F), Alpha(Rgb(0xFFF8E0), 0.9F));
  return c.ToImage();
}

// Shared by the control glyphs, the info sign and the gear, so that they look like one set.
const C4 kControl = Rgb(0xF4EEDC);

Image IconSkip() {
  Canvas c(64, 64);
  auto a = Polygon({{0.18F, 0.24F}, {0.46F, 0.5F}, {0.18F, 0.76F}});
  auto b = Polygon({{0.44F, 0.24F}, {0.72F, 0.5F}, {0.44F, 0.76F}});
  auto bar = RoundBox({0.78F, 0.5F}, {0.045F, 0.26F}, 0.015F);
  auto all = Union(Union(a, b), bar);
  Outlined(c, all, kControl, 0.04F, kInk);
  return c.ToImage();
}

// x is the left end; the point is 0.2 further right. The strokes share that point, and their round
// ends make a clean corner.
auto Chevron(float x) {
  return Union(Segment({x, 0.26F}, {x + 0.2F, 0.5F}, 0.06F), Segment({x + 0.2F, 0.5F}, {x, 0.74F}, 0.06F));
}

Image IconSpeedUp() {
  Canvas c(64, 64);
  Outlined(c, Union(Chevron(0.2F), Chevron(0.46F)), kControl, 0.04F, kInk);
  return c.ToImage();
}

Image IconChevron(bool left) {
  Canvas c(64, 64);
  auto right = Chevron(0.38F);
  // The chevron at 0.38 reflected about x = 0.5: 0.38 becomes 0.62 and the tip moves from 0.58 to
  // 0.42.
  auto mirrored = Union(Segment({0.62F, 0.26F}, {0.42F, 0.5F}, 0.06F), Segment({0.42F, 0.5F}, {0.62F, 0.74F}, 0.06F));
  if (left) {
    Outlined(c, mirrored, kControl, 0.04F, kInk);
  } else {
    Outlined(c, right, kControl, 0.04F, kInk);
  }
  return c.ToImage();
}

Image IconSpeedDown() {
  Canvas c(64, 64);
  // The same single chevron as the right-pointing one from IconChevron; IconSpeedUp differs by
  // having two.
  Outlined(c, Chevron(0.38F), kControl, 0.04F, kInk);
  return c.ToImage();
}

Image IconPause() {
  Canvas c(64, 64);
  auto bars = Union(RoundBox({0.36F, 0.5F}, {0.08F, 0.27F}, 0.025F), RoundBox({0.64F, 0.5F}, {0.08F, 0.27F}, 0.025F));
  Outlined(c, bars, kControl, 0.04F, kInk);
  return c.ToImage();
}

Image IconClose() {
  Canvas c(64, 64);
  auto cross = Union(Segment({0.24F, 0.24F}, {0.76F, 0.76F}, 0.07F), Segment({0.76F, 0.24F}, {0.24F, 0.76F}, 0.07F));
  Outlined(c, cross, kControl, 0.04F, kInk);
  return c.ToImage();
}

// The end screen's marks: a gold star, the dim socket it lands in, a skull for a star missed, a coin.
Image IconStar() {
  Canvas c(64, 64);
  auto star = Polygon(StarPoints({0.5F, 0.53F}, 0.44F, 0.45F));
  Outlined(c, star, Vertical(Rgb(0xFFF2A0), Rgb(0xE09A18), 0.1F, 0.9F), 0.04F, kInk);
  c.Paint(Polygon(StarPoints({0.44F, 0.42F}, 0.1F, 0.45F)), Alpha(Rgb(0xFFFCE8), 0.7F));
  return c.ToImage();
}

Image IconStarSlot() {
  Canvas c(64, 64);
  // Uses the same points as IconStar, so a star drawn at the same place and size covers the socket
  // exactly. The rim is lighter than the fill here, unlike in the other icons.
  auto star = Polygon(StarPoints({0.5F, 0.53F}, 0.44F, 0.45F));
  Outlined(c, star, Alpha(Rgb(0x3A3448), 0.85F), 0.03F, Alpha(Rgb(0x8A7E9A), 0.7F));
  return c.ToImage();
}

Image IconSkull() {
  Canvas c(64, 64);
  const C4 bone = Rgb(0xE8E2D0);
  auto head = Union(Circle({0.5F, 0.44F}, 0.27F), RoundBox({0.5F, 0.68F}, {0.16F, 0.12F}, 0.04F));
  Outlined(c, head, Vertical(bone, Shade(bone, 0.7F), 0.18F, 0.82F), 0.04F, kInk);
  for (const float s : {-1.0F, 1.0F}) c.Paint(Ellipse({0.5F + s * 0.1F, 0.46F}, {0.075F, 0.085F}), Rgb(0x1A1418));
  c.Paint(Polygon({{0.5F, 0.55F}, {0.46F, 0.62F}, {0.54F, 0.62F}}), Rgb(0x1A1418));
  for (const float x : {0.43F, 0.5F, 0.57F}) c.Paint(Segment({x, 0.7F}, {x, 0.78F}, 0.012F), Rgb(0x3A3034));
  return c.ToImage();
}

Image IconCoins() {
  Canvas c(64, 64);
  const C4 gold = Rgb(0xF0C040);
  // The second coin is painted over the first, with its own ink rim separating the two.
  for (const V2 at : {V2(0.36F, 0.6F), V2(0.62F, 0.42F)}) {
    Outlined(c, Circle(at, 0.24F), Vertical(Rgb(0xFFE890), Shade(gold, 0.8F), at.y - 0.24F, at.y + 0.24F), 0.035F,
             kInk);
    c.Paint(Outline(Circle(at, 0.16F), 0.025F), Shade(gold, 0.7F));
  }
  return c.ToImage();
}

Image IconInfo() {
  Canvas c(64, 64);
  c.Paint(Circle({0.5F, 0.5F}, 0.44F), kInk);
  c.Paint(Circle({0.5F, 0.5F}, 0.4F), Vertical(Rgb(0x5A8AE0), Rgb(0x2A4AA0), 0.1F, 0.9F));
  c.Paint(Circle({0.5F, 0.29F}, 0.065F), kControl);
  c.Paint(RoundBox({0.5F, 0.6F}, {0.055F, 0.17F}, 0.02F), kControl);
  return c.ToImage();
}

// ---- menu icons ---------------------------------------------------------------------------

// A lightning bolt: the energy a run costs.
Image IconEnergy() {
  Canvas c(64, 64);
  auto bolt = Polygon({{0.58F, 0.08F}, {0.24F, 0.54F}, {0.46F, 0.54F}, {0.38F, 0.92F}, {0.76F, 0.42F}, {0.54F, 0.42F}});
  Outlined(c, bolt, Vertical(Rgb(0xFFF27A), Rgb(0xF0A020), 0.1F, 0.9F), 0.045F, kInk);
  return c.ToImage();
}

Image IconLock() {
  Canvas c(64, 64);
  // The shackle comes first, ink and then a thinner line of metal. The body painted next hides its
  // lower half, so a closed ring is enough.
  c.Paint(Outline(RoundBox({0.5F, 0.34F}, {0.17F, 0.2F}, 0.17F), 0.11F), kInk);
  c.Paint(Outline(RoundBox({0.5F, 0.34F}, {0.17F, 0.2F}, 0.17F), 0.06F), Rgb(0xB8BCC4));
  Outlined(c, RoundBox({0.5F, 0.64F}, {0.28F, 0.22F}, 0.05F), Vertical(Rgb(0xF0C850), Rgb(0xB07C20), 0.42F, 0.86F),
           0.04F, kInk);
  c.Paint(Circle({0.5F, 0.62F}, 0.055F), kInk);
  return c.ToImage();
}

// A cog: eight square teeth round a wheel with a hole.
Image IconGear() {
  Canvas c(64, 64);
  std::vector<V2> outline;
  // Points go in pairs, two on the outer radius and two on the inner: i = 0 and 1 at 0.44, 2 and 3
  // at 0.33. Four points a tooth make eight teeth out of 32.
  for (int i = 0; i < 32; ++i) {
    // Each tooth is a quarter of its period high and half of it wide.
    const float a = 6.2831853F * (static_cast<float>(i) + 0.5F) / 32.0F;
    const float r = (i / 2) % 2 == 0 ? 0.44F : 0.33F;
    outline.emplace_back(0.5F + r * std::cos(a), 0.5F + r * std::sin(a));
  }
  auto gear = Subtract(Polygon(outline), Circle({0.5F, 0.5F}, 0.13F));
  Outlined(c, gear, Vertical(kControl, Shade(kControl, 0.78F), 0.1F, 0.9F), 0.04F, kInk);
  return c.ToImage();
}

Image IconPlus() {
  Canvas c(64, 64);
  auto plus = Union(RoundBox({0.5F, 0.5F}, {0.09F, 0.3F}, 0.03F), RoundBox({0.5F, 0.5F}, {0.3F, 0.09F}, 0.03F));
  Outlined(c, plus, Rgb(0x7CE05A), 0.04F, kInk);
  return c.ToImage();
}

Image IconCheck() {
  Canvas c(64, 64);
  auto tick = Union(Segment({0.2F, 0.52F}, {0.42F, 0.74F}, 0.08F), Segment({0.42F, 0.74F}, {0.8F, 0.28F}, 0.08F));
  Outlined(c, tick, Rgb(0x7CE05A), 0.04F, kInk);
  return c.ToImage();
}

// ---- level card dangers ----------------------------------------------------------------

// Three steel spikes on a plate.
Image IconPikes() {
  Canvas c(64, 64);
  const C4 steel = Rgb(0xC8CCD4);
  auto plate = RoundBox({0.5F, 0.8F}, {0.38F, 0.07F}, 0.03F);
  auto spikes = Union(Union(Polygon({{0.14F, 0.76F}, {0.26F, 0.2F}, {0.38F, 0.76F}}),
                            Polygon({{0.38F, 0.76F}, {0.5F, 0.12F}, {0.62F, 0.76F}})),
                      Polygon({{0.62F, 0.76F}, {0.74F, 0.2F}, {0.86F, 0.76F}}));
  c.Paint(Grow(Union(plate, spikes), 0.04F), kInk);
  // The spikes reach down to 0.76, below the plate's top at 0.73, so the plate painted after them
  // hides their bases.
  c.Paint(spikes, Vertical(C4(1.0F), Shade(steel, 0.7F), 0.12F, 0.76F));
  c.Paint(plate, Vertical(Rgb(0x6A5A4A), Rgb(0x3A3028), 0.73F, 0.87F));
  return c.ToImage();
}

// A spider web: spokes and two rings of thread.
Image IconWeb() {
  Canvas c(64, 64);
  const C4 silk = Rgb(0xEEF0F4);
  const V2 mid(0.5F, 0.5F);
  // All the ink goes down before any silk. Doing both strand by strand would let the ink of a
  // later thread cut across the pale lines already drawn.
  for (int i = 0; i < 8; ++i) {
    const float a = glm::radians(22.5F + 45.0F * static_cast<float>(i));
    const V2 tip = mid + V2(std::cos(a), std::sin(a)) * 0.42F;
    c.Paint(Segment(mid, tip, 0.045F), kInk);
  }
  for (const float r : {0.2F, 0.36F}) c.Paint(Outline(Circle(mid, r), 0.045F), kInk);
  for (int i = 0; i < 8; ++i) {
    const float a = glm::radians(22.5F + 45.0F * static_cast<float>(i));
    c.Paint(Segment(mid, mid + V2(std::cos(a), std::sin(a)) * 0.42F, 0.018F), silk);
  }
  for (const float r : {0.2F, 0.36F}) c.Paint(Outline(Circle(mid, r), 0.016F), silk);
  return c.ToImage();
}

// A violet swirl in a stone ring.
Image IconPortal() {
  Canvas c(64, 64);
  const V2 mid(0.5F, 0.5F);
  Outlined(c, Circle(mid, 0.4F), Vertical(Rgb(0x8A8090), Rgb(0x4A4450), 0.1F, 0.9F), 0.04F, kInk);
  c.Paint(Circle(mid, 0.31F), Dome(Rgb(0x7A30D0), mid, 0.31F, 0.5F));
  // Three strokes, 120 degrees apart. Each ends 1.2 radians further round than it starts, while
  // moving out from 0.08 to 0.24, which gives the swirl its turn.
  for (int i = 0; i < 3; ++i) {
    const float a = glm::radians(120.0F * static_cast<float>(i));
    const V2 d(std::cos(a), std::sin(a));
    const V2 e(std::cos(a + 1.2F), std::sin(a + 1.2F));
    c.Paint(Segment(mid + d * 0.08F, mid + e * 0.24F, 0.03F), Rgb(0xE0B8FF));
  }
  c.Paint(Circle(mid, 0.07F), Rgb(0xF8E8FF));
  return c.ToImage();
}

// Draws the ghost at any place and scale for the two icons below. The offsets scale with s, but
// the ink rim stays at 0.04 so that it matches the other icons.
void SmallGhost(Canvas& c, V2 at, float s) {
  auto sheet =
      Union(Circle(at + V2(0.0F, -0.08F) * s, 0.3F * s), RoundBox(at + V2(0.0F, 0.12F) * s, V2(0.3F) * s, 0.0F));
  Outlined(c, sheet, Vertical(Rgb(0xF0F6FF), Rgb(0x98B0E0), at.y - 0.38F * s, at.y + 0.42F * s), 0.04F, kInk);
  for (const float side : {-1.0F, 1.0F}) {
    c.Paint(Ellipse(at + V2(side * 0.11F, -0.06F) * s, V2(0.05F, 0.075F) * s), Rgb(0x141A30));
  }
}

// The ghost with a red burst: it hits harder.
Image IconGhostDamage() {
  Canvas c(64, 64);
  SmallGhost(c, {0.44F, 0.54F}, 0.95F);
  auto burst = Polygon(StarPoints({0.74F, 0.28F}, 0.22F, 0.45F));
  Outlined(c, burst, Vertical(Rgb(0xFF8060), Rgb(0xC01818), 0.06F, 0.5F), 0.035F, kInk);
  return c.ToImage();
}

// The ghost with speed lines trailing it: it flies faster.
Image IconGhostSpeed() {
  Canvas c(64, 64);
  // The lines go first, so the ghost and its rim lie on top where they come close.
  for (int i = 0; i < 3; ++i) {
    const float y = 0.38F + 0.14F * static_cast<float>(i);
    c.Paint(Segment({0.08F, y}, {0.3F, y}, 0.035F), kInk);
    c.Paint(Segment({0.08F, y}, {0.3F, y}, 0.018F), Rgb(0x9CC8FF));
  }
  SmallGhost(c, {0.6F, 0.52F}, 0.95F);
  return c.ToImage();
}

// The menu's backdrop: the crypt's flagstones far down in the dark, a glow at the middle.
Image MenuBackdrop() {
  // Reuses the cracked slab floor and darkens its bytes in place, leaving alpha alone.
  Image img = Floor(1, 256);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const float dx = (static_cast<float>(x) + 0.5F) / static_cast<float>(img.width) - 0.5F;
      const float dy = (static_cast<float>(y) + 0.5F) / static_cast<float>(img.height) - 0.45F;
      // Light falls from 0.39 at the glow's centre to 0.05 far out. Even with the blue factor of
      // 1.15 the product stays below 1, so no byte can overflow.
      const float light = 0.34F * (1.0F - Smooth(0.05F, 0.62F, std::sqrt(dx * dx + dy * dy))) + 0.05F;
      std::uint8_t* p = &img.rgba[static_cast<std::size_t>((y * img.width + x) * 4)];
      p[0] = static_cast<std::uint8_t>(static_cast<float>(p[0]) * light * 1.05F);
      p[1] = static_cast<std::uint8_t>(static_cast<float>(p[1]) * light);
      p[2] = static_cast<std::uint8_t>(static_cast<float>(p[2]) * light * 1.15F);
    }
  }
  return img;
}

// ---- interface frames ---------------------------------------------------------------
// Drawn 9-sliced with 16 px corners, so the rounding stays within 16 px.

Image RoundedFrame(int width, int height, float radiusPx, float borderPx, C4 border,
                   const std::function<C4(V2)>& fill) {
  Canvas c(width, height);
  const float px = 1.0F / static_cast<float>(width);
  const V2 size(1.0F, static_cast<float>(height) * px);
  const V2 centre = size * 0.5F;
  // Paints the whole box in the border colour. It is set in by half a pixel, so the softened outer
  // edge is not cut off at the picture's border.
  c.Paint(RoundBox(centre, centre - V2(0.5F * px), radiusPx * px), border);
  if (borderPx > 0.0F) {
    // The corner radius shrinks by the border's width, 14 - 3 = 11 px for the panels, which keeps
    // the border equally thick round the corners. Replace is needed for translucent fills: with
    // Over the border colour beneath would show through.
    c.Paint(RoundBox(centre, centre - V2((0.5F + borderPx) * px), (radiusPx - borderPx) * px), fill, 1.0F,
            Mode::Replace);
  }
  return c.ToImage();
}

Image UiPanel() {
  return RoundedFrame(64, 64, 14.0F, 3.0F, Rgb(0xB08048),
                      [](V2 p) { return Alpha(Mix(Rgb(0x262C38), Rgb(0x161A22), p.y), 0.92F); });
}

Image UiButton(bool dark) {
  const C4 border = dark ? Rgb(0x4A4440) : Rgb(0x6A4218);
  const C4 top = dark ? Rgb(0x4A4C56) : Rgb(0xF6D488);
  const C4 bottom = dark ? Rgb(0x1C1C22) : Rgb(0xA86A28);
  return RoundedFrame(64, 64, 14.0F, 3.0F, border, [=](V2 p) {
    C4 c = Mix(top, bottom, Smooth(0.05F, 0.95F, p.y));
    c = Shade(c, 1.0F + 0.12F * (1.0F - Smooth(0.05F, 0.2F, p.y)));  // a lit upper lip
    return c;
  });
}

Image UiBar() {
  // A 64 by 16 picture is only 0.25 units tall, so sizes are worked out in pixels. A radius of 7.5
  // px equals half the inset height and makes the ends fully round.
  Canvas c(64, 16);
  const float px = 1.0F / 64.0F;
  const V2 centre(0.5F, 8.0F * px);
  c.Paint(RoundBox(centre, centre - V2(0.5F * px), 7.5F * px), [&](V2 p) {
    const float t = p.y / (16.0F * px);
    // The upper 35 percent stays at full brightness, and below that it falls to 0.72 at the
    // bottom.
    const float k = t < 0.35F ? 1.0F : 1.0F - 0.28F * Smooth(0.35F, 1.0F, t);
    return C4(k, k, k * 0.98F, 1.0F);
  });
  return c.ToImage();
}

// ---- the table -------------------------------------------------------------------------

using Entry = build::Entry<Image>;

// Ties each texture name to the function that paints it. Building the list paints nothing; the
// work is done when an entry's function is called. The names are what BuildTexture looks up, so
// renaming one breaks whoever asks for it.
std::vector<Entry> MakeEntries() {
  std::vector<Entry> e;
  for (int i = 0; i < 3; ++i) {
    // The loop variables are captured by value because the lambdas outlive the loop.
    e.push_back({"floor_" + std::to_string(i), [i] { return Floor(i, 128); }});
    e.push_back({"floor_" + std::to_string(i) + "_low", [i] { return Floor(i, 64); }});
  }
  e.push_back({"wall", [] { return Wall(128); }});
  e.push_back({"wall_low", [] { return Wall(64); }});
  e.push_back({"fog", Fog});
  // One picture for each combination of the four side bits, 0 to 15.
  for (int clear = 0; clear < 16; ++clear) {
    e.push_back({"fog_tile_" + std::to_string(clear), [clear] { return FogTile(clear); }});
  }
  // The order of the letters is part of the name: "CBL" exists and "CLB" does not. Whoever asks
  // for a path must spell it as listed, with C first, as LitPath expects.
  for (const char* sides : {"C", "L", "T", "R", "B", "CL", "CT", "CR", "CB", "CLT", "CTR", "CRB", "CBL", "CLR", "CTB",
                            "CLTR", "CTRB", "CRBL", "CBLT"}) {
    const std::string s = sides;
    // The lambda keeps its own string, which stays alive while LitPath looks at it through a
    // string_view.
    e.push_back({"lit_" + s, [s] { return LitPath(s); }});
  }
  e.push_back({"lit_full", LitFull});
  e.push_back({"tile_highlight_green", HighlightGreen});
  e.push_back({"tile_highlight_start", HighlightStart});
  e.push_back({"tile_highlight_red", HighlightRed});
  e.push_back({"tile_highlight_grey", HighlightGrey});
  e.push_back({"tile_highlight_clairvoyance", HighlightClairvoyance});
  e.push_back({"tap_hint", TapHint});
  for (const char* hero : {"Warrior", "Mage", "Ranger", "Barbarian", "Knight", "Thief"}) {
    const std::string h = hero;
    e.push_back({"portrait_" + h, [h] { return Portrait(h); }});
  }
  const std::pair<const char*, Image (*)()> icons[] = {
      {"icon_potion", IconPotion},
      {"icon_antidote", IconAntidote},
      {"icon_scroll", IconScroll},
      {"icon_torch", IconTorch},
      {"icon_poison", IconPoison},
      {"icon_block", IconBlock},
      {"icon_clairvoyance", IconClairvoyance},
      {"icon_regeneration", IconRegeneration},
      {"icon_treasure", IconTreasure},
      {"icon_ghost", IconGhost},
      {"icon_turn", IconTurn},
      {"icon_skip", IconSkip},
      {"icon_speed_up", IconSpeedUp},
      {"icon_speed_down", IconSpeedDown},
      {"icon_pause", IconPause},
      {"icon_close", IconClose},
      {"icon_info", IconInfo},
      {"icon_star", IconStar},
      {"icon_star_slot", IconStarSlot},
      {"icon_star_empty", IconStarSlot},
      {"icon_skull", IconSkull},
      {"icon_coins", IconCoins},
      {"icon_energy", IconEnergy},
      {"icon_lock", IconLock},
      {"icon_gear", IconGear},
      {"icon_plus", IconPlus},
      {"icon_check", IconCheck},
      {"icon_pikes", IconPikes},
      {"icon_web", IconWeb},
      {"icon_portal", IconPortal},
      {"icon_ghost_damage", IconGhostDamage},
      {"icon_ghost_speed", IconGhostSpeed},
  };
  // Plain function pointers suffice for painters without arguments. "icon_star_slot" and
  // "icon_star_empty" share one painter and so give equal pictures.
  for (const auto& [name, make] : icons) e.push_back({name, make});
  e.push_back({"icon_chevron_left", [] { return IconChevron(true); }});
  e.push_back({"icon_chevron_right", [] { return IconChevron(false); }});
  e.push_back({"ui_panel", UiPanel});
  e.push_back({"menu_backdrop", MenuBackdrop});
  e.push_back({"ui_button", [] { return UiButton(false); }});
  e.push_back({"ui_button_dark", [] { return UiButton(true); }});
  e.push_back({"ui_bar", UiBar});
  return e;
}

const std::vector<Entry>& Entries() {
  // Built on first use and kept. C++ guarantees that this initialisation runs once even if several
  // threads arrive together.
  static const std::vector<Entry> entries = MakeEntries();
  return entries;
}

}  // namespace
}  // namespace build

namespace {
// Filled once before anything reads it, then only read: no lock is needed.
std::unordered_map<std::string, Image>& Baked() {
  static std::unordered_map<std::string, Image> baked;
  return baked;
}
}  // namespace

// Replaces the whole set, which makes pointers handed out earlier by BakedTexture invalid. It
// takes no lock, so it must be done before other threads start to read.
void SetBakedTextures(std::unordered_map<std::string, Image> images) { Baked() = std::move(images); }

// Returns null when nothing is baked under the name. The pointer refers into the map, so it holds
// only until the next SetBakedTextures.
const Image* BakedTexture(std::string_view name) {
  const auto& baked = Baked();
  if (baked.empty()) return nullptr;
  const auto it = baked.find(std::string(name));
  return it != baked.end() ? &it->second : nullptr;
}

std::optional<Image> BuildTexture(std::string_view name) {
  // A baked picture wins over the painter of the same name and is returned as a copy, so the
  // caller may change it freely.
  if (const Image* baked = BakedTexture(name)) return *baked;
  return build::BuildNamed(build::Entries(), name);
}

// Lists the names in the painters' table only; a baked picture under another name can be fetched
// but does not appear here.
const std::vector<std::string>& TextureNames() {
  static const std::vector<std::string> names = build::NamesOf(build::Entries());
  return names;
}

}  // namespace cw::art
