#pragma once

// Helpers shared by the art builders: colours, a small hash for deterministic
// scatter and noise, and a mesh builder with the basic solids. Private to
// presentation/; nothing here is part of the art's public face.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "presentation/Art.h"

namespace cw::art::build {

inline constexpr float kPi = 3.14159265358979F;
inline constexpr float kTau = 6.28318530717959F;

// ---- colour -----------------------------------------------------------------

inline glm::vec4 Rgb(std::uint32_t hex, float alpha = 1.0F) {
  return {static_cast<float>((hex >> 16U) & 0xFFU) / 255.0F, static_cast<float>((hex >> 8U) & 0xFFU) / 255.0F,
          static_cast<float>(hex & 0xFFU) / 255.0F, alpha};
}

// Brighter (k > 1) or darker (k < 1), alpha kept.
inline glm::vec4 Shade(glm::vec4 c, float k) { return {glm::clamp(glm::vec3(c) * k, 0.0F, 1.0F), c.a}; }
inline glm::vec4 Alpha(glm::vec4 c, float a) { return {c.r, c.g, c.b, a}; }
inline glm::vec4 Mix(glm::vec4 a, glm::vec4 b, float t) { return a + (b - a) * t; }

inline float Smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0F, 1.0F);
  return t * t * (3.0F - 2.0F * t);
}

// ---- hashing ------------------------------------------------------------------
// Every scatter and noise comes from these, so a name always gives the same bytes.

inline std::uint32_t Hash(std::uint32_t x) {
  x ^= x >> 16U;
  x *= 0x7FEB352DU;
  x ^= x >> 15U;
  x *= 0x846CA68BU;
  x ^= x >> 16U;
  return x;
}
inline std::uint32_t Hash(std::uint32_t a, std::uint32_t b) { return Hash(a ^ (Hash(b) + 0x9E3779B9U)); }
inline std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t c) { return Hash(Hash(a, b), c); }
inline float Unit(std::uint32_t h) { return static_cast<float>(h >> 8U) * (1.0F / 16777216.0F); }

// A counter-based stream: cheap, local, and the same for the same seed.
class Random {
 public:
  explicit Random(std::uint32_t seed) : seed_(Hash(seed)) {}
  float Next() { return Unit(Hash(seed_, counter_++)); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }

 private:
  std::uint32_t seed_;
  std::uint32_t counter_ = 0;
};

// ---- transforms -------------------------------------------------------------

inline glm::mat4 Translate(glm::vec3 t) { return glm::translate(glm::mat4(1.0F), t); }
inline glm::mat4 RotateX(float degrees) {
  return glm::rotate(glm::mat4(1.0F), glm::radians(degrees), glm::vec3(1, 0, 0));
}
inline glm::mat4 RotateY(float degrees) {
  return glm::rotate(glm::mat4(1.0F), glm::radians(degrees), glm::vec3(0, 1, 0));
}
inline glm::mat4 RotateZ(float degrees) {
  return glm::rotate(glm::mat4(1.0F), glm::radians(degrees), glm::vec3(0, 0, 1));
}
inline glm::mat4 Scale(glm::vec3 s) { return glm::scale(glm::mat4(1.0F), s); }

// Moves the local y axis onto the direction from a to b, with the origin at a.
inline glm::mat4 Along(glm::vec3 a, glm::vec3 b) {
  const glm::vec3 y = glm::normalize(b - a);
  const glm::vec3 ref = std::abs(y.x) < 0.9F ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
  const glm::vec3 z = glm::normalize(glm::cross(ref, y));
  const glm::vec3 x = glm::cross(y, z);
  glm::mat4 m(1.0F);
  m[0] = glm::vec4(x, 0.0F);
  m[1] = glm::vec4(y, 0.0F);
  m[2] = glm::vec4(z, 0.0F);
  m[3] = glm::vec4(a, 1.0F);
  return m;
}

// Local y onto normal, local z onto up (squared to it), origin at centre: lays
// a flat shape drawn in the xz plane onto a surface, its z side upwards.
inline glm::mat4 Facing(glm::vec3 centre, glm::vec3 normal, glm::vec3 up = {0, 1, 0}) {
  const glm::vec3 y = glm::normalize(normal);
  glm::vec3 z = up - y * glm::dot(up, y);
  z = glm::length(z) > 1e-6F ? glm::normalize(z) : glm::vec3(0, 0, 1);
  const glm::vec3 x = glm::cross(y, z);
  glm::mat4 m(1.0F);
  m[0] = glm::vec4(x, 0.0F);
  m[1] = glm::vec4(y, 0.0F);
  m[2] = glm::vec4(z, 0.0F);
  m[3] = glm::vec4(centre, 1.0F);
  return m;
}

inline glm::vec3 SafeNormalize(glm::vec3 v, glm::vec3 fallback = {0, 1, 0}) {
  const float len = glm::length(v);
  return len > 1e-12F ? v / len : fallback;
}

// ---- mesh builder -------------------------------------------------------------

using PointFn = std::function<glm::vec3(float u, float v)>;
using ColorFn = std::function<glm::vec4(float u, float v)>;

class MeshBuilder {
 public:
  // Restores the transform that was current before Push.
  class Guard {
   public:
    Guard(MeshBuilder& builder, const glm::mat4& saved) : builder_(builder), saved_(saved) {}
    ~Guard() { builder_.SetTransform(saved_); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    MeshBuilder& builder_;
    glm::mat4 saved_;
  };

  // Everything added until the guard ends is moved by m (after the current transform).
  [[nodiscard]] Guard Push(const glm::mat4& m) {
    const glm::mat4 saved = xf_;
    SetTransform(xf_ * m);
    return Guard(*this, saved);
  }
  void SetTransform(const glm::mat4& m) {
    xf_ = m;
    normalXf_ = glm::transpose(glm::inverse(glm::mat3(m)));
  }

  std::size_t Mark() const { return mesh_.vertices.size(); }
  Mesh& Get() { return mesh_; }
  Mesh Take() { return std::move(mesh_); }

  std::uint32_t Add(glm::vec3 p, glm::vec3 n, glm::vec4 c, glm::vec2 uv = {0.0F, 0.0F}) {
    Vertex v;
    v.position = glm::vec3(xf_ * glm::vec4(p, 1.0F));
    v.normal = SafeNormalize(normalXf_ * n);
    v.color = glm::clamp(c, 0.0F, 1.0F);
    v.uv = uv;
    mesh_.vertices.push_back(v);
    return static_cast<std::uint32_t>(mesh_.vertices.size() - 1);
  }

  // Winds each triangle counter-clockwise seen from the side its normals face.
  // In this left-handed world that is when the edge cross product points inwards.
  void Tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const auto& v = mesh_.vertices;
    const glm::vec3 face = glm::cross(v[b].position - v[a].position, v[c].position - v[a].position);
    if (glm::dot(face, face) < 1e-16F) return;  // collapsed at a pole or a tip: nothing to draw
    if (glm::dot(face, v[a].normal + v[b].normal + v[c].normal) > 0.0F) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }
  void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }

  // A flat convex polygon with one normal; the points go round its edge.
  void FaceWithNormal(const std::vector<glm::vec3>& p, glm::vec3 n, glm::vec4 color,
                      std::initializer_list<glm::vec2> uvs = {}) {
    const std::vector<glm::vec2> uv(uvs);
    const auto first = static_cast<std::uint32_t>(Mark());
    for (std::size_t i = 0; i < p.size(); ++i) Add(p[i], n, color, i < uv.size() ? uv[i] : glm::vec2(0.0F));
    for (std::uint32_t i = 1; i + 1 < p.size(); ++i) Tri(first, first + i, first + i + 1);
  }

  void Box(glm::vec3 lo, glm::vec3 hi, glm::vec4 color) { Box(lo, hi, color, color); }
  // A box whose top face has its own colour (lids, caps, worn tops).
  void Box(glm::vec3 lo, glm::vec3 hi, glm::vec4 sides, glm::vec4 top) {
    const glm::vec3 a = lo;
    const glm::vec3 b = hi;
    FaceWithNormal({{a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}}, {0, 1, 0}, top);
    FaceWithNormal({{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, a.y, b.z}, {a.x, a.y, b.z}}, {0, -1, 0},
                   Shade(sides, 0.7F));
    FaceWithNormal({{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z}}, {0, 0, -1}, sides);
    FaceWithNormal({{a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}}, {0, 0, 1}, sides);
    FaceWithNormal({{a.x, a.y, a.z}, {a.x, b.y, a.z}, {a.x, b.y, b.z}, {a.x, a.y, b.z}}, {-1, 0, 0}, sides);
    FaceWithNormal({{b.x, a.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {b.x, a.y, b.z}}, {1, 0, 0}, sides);
  }
  void BoxAt(glm::vec3 centre, glm::vec3 size, glm::vec4 color) {
    Box(centre - size * 0.5F, centre + size * 0.5F, color);
  }

  // A solid of revolution round the y axis. The profile gives (radius, y) from
  // bottom to top; corners sharper than ~50 degrees keep a crisp edge.
  void Lathe(std::span<const glm::vec2> profile, int segments, glm::vec4 color, float a0 = 0.0F, float a1 = kTau) {
    Lathe(
        profile, segments, [color](float, float) { return color; }, a0, a1);
  }
  void Lathe(std::span<const glm::vec2> profile, int segments, const ColorFn& color, float a0 = 0.0F, float a1 = kTau) {
    const std::size_t n = profile.size();
    if (n < 2 || segments < 2) return;
    std::vector<glm::vec2> normals(n - 1, glm::vec2(0.0F));
    std::vector<float> along(n, 0.0F);
    for (std::size_t s = 0; s + 1 < n; ++s) {
      const glm::vec2 d = profile[s + 1] - profile[s];
      const float len = glm::length(d);
      if (len > 1e-9F) normals[s] = glm::vec2(d.y, -d.x) / len;
      along[s + 1] = along[s] + len;
    }
    const float total = std::max(along[n - 1], 1e-9F);
    auto endNormal = [&](std::size_t s, std::size_t other) {
      const glm::vec2 a = normals[s];
      if (other >= normals.size()) return a;
      const glm::vec2 b = normals[other];
      if (glm::dot(a, b) > 0.64F) return glm::normalize(a + b);
      return a;
    };
    for (std::size_t s = 0; s + 1 < n; ++s) {
      if (normals[s] == glm::vec2(0.0F)) continue;
      const glm::vec2 n0 = endNormal(s, s - 1);  // wraps to a huge index for s == 0: no neighbour
      const glm::vec2 n1 = endNormal(s, s + 1);
      const auto first = static_cast<std::uint32_t>(Mark());
      for (int k = 0; k <= segments; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(segments);
        const float angle = a0 + (a1 - a0) * t;
        const float c = std::cos(angle);
        const float sn = std::sin(angle);
        for (int e = 0; e < 2; ++e) {
          const glm::vec2 p = profile[s + static_cast<std::size_t>(e)];
          const glm::vec2 nn = e == 0 ? n0 : n1;
          Add({p.x * c, p.y, p.x * sn}, {nn.x * c, nn.y, nn.x * sn},
              color(t, along[s + static_cast<std::size_t>(e)] / total));
        }
      }
      for (int k = 0; k < segments; ++k) {
        const std::uint32_t i = first + static_cast<std::uint32_t>(k) * 2U;
        Quad(i, i + 2, i + 3, i + 1);
      }
    }
  }

  // A parametric sheet: u across (wrapping when closedU, as an angle would), v
  // along. Normals come from the surface itself; flip turns them round.
  void Surface(int nu, int nv, bool closedU, const PointFn& point, const ColorFn& color, bool flip = false) {
    const auto first = static_cast<std::uint32_t>(Mark());
    for (int j = 0; j <= nv; ++j) {
      const float v = static_cast<float>(j) / static_cast<float>(nv);
      for (int i = 0; i <= nu; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(nu);
        glm::vec3 n = SurfaceNormal(point, u, v, closedU);
        if (flip) n = -n;
        Add(point(u, v), n, color(u, v));
      }
    }
    const auto row = static_cast<std::uint32_t>(nu + 1);
    for (int j = 0; j < nv; ++j) {
      for (int i = 0; i < nu; ++i) {
        const std::uint32_t a = first + static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
        Quad(a, a + 1, a + row + 1, a + row);
      }
    }
  }

  void Ellipsoid(glm::vec3 centre, glm::vec3 radii, glm::vec4 color, int segments = 12, int rings = 8) {
    Ellipsoid(
        centre, radii, [color](float, float) { return color; }, segments, rings);
  }
  // color gets (u round, v from bottom to top).
  void Ellipsoid(glm::vec3 centre, glm::vec3 radii, const ColorFn& color, int segments = 12, int rings = 8,
                 float v0 = 0.0F, float v1 = 1.0F) {
    const auto first = static_cast<std::uint32_t>(Mark());
    for (int j = 0; j <= rings; ++j) {
      const float v = v0 + (v1 - v0) * static_cast<float>(j) / static_cast<float>(rings);
      const float phi = (v - 0.5F) * kPi;
      for (int i = 0; i <= segments; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        const float theta = u * kTau;
        const glm::vec3 dir(std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta));
        Add(centre + dir * radii, SafeNormalize(dir / radii, dir), color(u, v));
      }
    }
    const auto row = static_cast<std::uint32_t>(segments + 1);
    for (int j = 0; j < rings; ++j) {
      for (int i = 0; i < segments; ++i) {
        const std::uint32_t a = first + static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
        Quad(a, a + 1, a + row + 1, a + row);
      }
    }
  }
  void Sphere(glm::vec3 centre, float r, glm::vec4 color, int segments = 10, int rings = 6) {
    Ellipsoid(centre, glm::vec3(r), color, segments, rings);
  }

  // A truncated cone from a (radius ra) to b (radius rb).
  void Cylinder(glm::vec3 a, glm::vec3 b, float ra, float rb, glm::vec4 color, int segments = 8, bool caps = true) {
    const float len = glm::length(b - a);
    if (len < 1e-6F) return;
    auto g = Push(Along(a, b));
    if (caps) {
      const glm::vec2 p[] = {{0, 0}, {ra, 0}, {rb, len}, {0, len}};
      Lathe(p, segments, color);
    } else {
      const glm::vec2 p[] = {{ra, 0}, {rb, len}};
      Lathe(p, segments, color);
    }
  }
  void Cone(glm::vec3 base, glm::vec3 tip, float r, glm::vec4 color, int segments = 8) {
    Cylinder(base, tip, r, 0.0F, color, segments, true);
  }

  void Capsule(glm::vec3 a, glm::vec3 b, float r, glm::vec4 color, int segments = 8) {
    const float len = glm::length(b - a);
    if (len < 1e-6F) {
      Sphere(a, r, color, segments, 6);
      return;
    }
    auto g = Push(Along(a, b));
    std::vector<glm::vec2> p;
    constexpr int kSteps = 2;
    for (int i = 0; i <= kSteps; ++i) {
      const float phi = -kPi * 0.5F + kPi * 0.5F * static_cast<float>(i) / kSteps;
      p.emplace_back(r * std::cos(phi), r * std::sin(phi));
    }
    for (int i = 0; i <= kSteps; ++i) {
      const float phi = kPi * 0.5F * static_cast<float>(i) / kSteps;
      p.emplace_back(r * std::cos(phi), len + r * std::sin(phi));
    }
    Lathe(p, segments, color);
  }

  // A round tube along a path, its radius given per point (one value for all
  // points is fine too); the ends are capped.
  void Tube(std::span<const glm::vec3> path, std::span<const float> radius, glm::vec4 color, int sides = 6) {
    Tube(
        path, radius, [color](float, float) { return color; }, sides);
  }
  // color gets (u round, t along the path).
  void Tube(std::span<const glm::vec3> path, std::span<const float> radius, const ColorFn& color, int sides = 6) {
    const std::size_t n = path.size();
    if (n < 2 || radius.empty()) return;
    auto r = [&](std::size_t i) { return radius[std::min(i, radius.size() - 1)]; };
    std::vector<glm::vec3> tangent(n);
    for (std::size_t i = 0; i < n; ++i) {
      const glm::vec3 d = path[std::min(i + 1, n - 1)] - path[i > 0 ? i - 1 : 0];
      tangent[i] = SafeNormalize(d, {0, 1, 0});
    }
    glm::vec3 normal =
        SafeNormalize(glm::cross(tangent[0], std::abs(tangent[0].y) < 0.9F ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0)));
    std::vector<std::uint32_t> rings;
    for (std::size_t i = 0; i < n; ++i) {
      // Parallel transport keeps the rings from twisting along the path.
      normal = SafeNormalize(normal - tangent[i] * glm::dot(normal, tangent[i]), normal);
      const glm::vec3 binormal = glm::cross(tangent[i], normal);
      rings.push_back(static_cast<std::uint32_t>(Mark()));
      const float t = static_cast<float>(i) / static_cast<float>(n - 1);
      for (int k = 0; k <= sides; ++k) {
        const float u = static_cast<float>(k) / static_cast<float>(sides);
        const float a = u * kTau;
        const glm::vec3 dir = normal * std::cos(a) + binormal * std::sin(a);
        Add(path[i] + dir * r(i), dir, color(u, t));
      }
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
      for (int k = 0; k < sides; ++k) {
        const std::uint32_t a = rings[i] + static_cast<std::uint32_t>(k);
        const std::uint32_t b = rings[i + 1] + static_cast<std::uint32_t>(k);
        Quad(a, a + 1, b + 1, b);
      }
    }
    auto cap = [&](std::size_t i, glm::vec3 outward) {
      if (r(i) < 1e-4F) return;
      const glm::vec4 c = color(0.5F, static_cast<float>(i) / static_cast<float>(n - 1));
      const std::uint32_t centre = Add(path[i], outward, c);
      const std::uint32_t ring = static_cast<std::uint32_t>(Mark());
      glm::vec3 nn =
          SafeNormalize(glm::cross(outward, std::abs(outward.y) < 0.9F ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0)));
      const glm::vec3 bb = glm::cross(outward, nn);
      for (int k = 0; k < sides; ++k) {
        const float a = static_cast<float>(k) / static_cast<float>(sides) * kTau;
        Add(path[i] + (nn * std::cos(a) + bb * std::sin(a)) * r(i), outward, c);
      }
      for (int k = 0; k < sides; ++k) {
        Tri(centre, ring + static_cast<std::uint32_t>(k), ring + static_cast<std::uint32_t>((k + 1) % sides));
      }
    };
    cap(0, -tangent[0]);
    cap(n - 1, tangent[n - 1]);
  }

  // A flat shape in the xz plane pushed up from y0 to y1; the outline must be
  // star-shaped about its centroid (the caps are fans from there).
  void Prism(std::span<const glm::vec2> outline, float y0, float y1, glm::vec4 color) {
    Prism(outline, y0, y1, color, Shade(color, 0.8F));
  }
  void Prism(std::span<const glm::vec2> outline, float y0, float y1, glm::vec4 top, glm::vec4 sides) {
    const std::size_t n = outline.size();
    if (n < 3) return;
    glm::vec2 c(0.0F);
    for (const glm::vec2& p : outline) c += p;
    c /= static_cast<float>(n);
    for (int level = 0; level < 2; ++level) {
      const float y = level == 0 ? y1 : y0;
      const glm::vec3 normal(0.0F, level == 0 ? 1.0F : -1.0F, 0.0F);
      const glm::vec4 col = level == 0 ? top : Shade(sides, 0.8F);
      const std::uint32_t centre = Add({c.x, y, c.y}, normal, col);
      const auto ring = static_cast<std::uint32_t>(Mark());
      for (const glm::vec2& p : outline) Add({p.x, y, p.y}, normal, col);
      for (std::size_t i = 0; i < n; ++i) {
        Tri(centre, ring + static_cast<std::uint32_t>(i), ring + static_cast<std::uint32_t>((i + 1) % n));
      }
    }
    if (y1 - y0 < 1e-6F) return;
    for (std::size_t i = 0; i < n; ++i) {
      const glm::vec2 a = outline[i];
      const glm::vec2 b = outline[(i + 1) % n];
      const glm::vec2 d = b - a;
      glm::vec3 normal = SafeNormalize({d.y, 0.0F, -d.x});
      const glm::vec2 mid = (a + b) * 0.5F - c;
      if (glm::dot(glm::vec2(normal.x, normal.z), mid) < 0.0F) normal = -normal;
      FaceWithNormal({{a.x, y0, a.y}, {b.x, y0, b.y}, {b.x, y1, b.y}, {a.x, y1, a.y}}, normal, sides);
    }
  }

  // A flat ring (a disc when inner is 0) facing up, for marks painted on the floor.
  void Disc(glm::vec3 centre, float inner, float outer, glm::vec4 innerColor, glm::vec4 outerColor, int segments = 24,
            float a0 = 0.0F, float a1 = kTau) {
    const auto first = static_cast<std::uint32_t>(Mark());
    for (int k = 0; k <= segments; ++k) {
      const float a = a0 + (a1 - a0) * static_cast<float>(k) / static_cast<float>(segments);
      const glm::vec3 dir(std::cos(a), 0.0F, std::sin(a));
      Add(centre + dir * inner, {0, 1, 0}, innerColor);
      Add(centre + dir * outer, {0, 1, 0}, outerColor);
    }
    for (int k = 0; k < segments; ++k) {
      const std::uint32_t i = first + static_cast<std::uint32_t>(k) * 2U;
      Quad(i, i + 1, i + 3, i + 2);
    }
  }

  // Recolours what was added since a mark (shading by height, speckles, ...).
  void Recolor(std::size_t from, const std::function<glm::vec4(const Vertex&)>& color) {
    for (std::size_t i = from; i < mesh_.vertices.size(); ++i) {
      mesh_.vertices[i].color = glm::clamp(color(mesh_.vertices[i]), 0.0F, 1.0F);
    }
  }
  // Darkens towards the floor, as if the ground kept the light from below.
  void Ground(std::size_t from, float height, float floorShade) {
    Recolor(from, [=](const Vertex& v) {
      return Shade(v.color, floorShade + (1.0F - floorShade) * Smooth(0.0F, height, v.position.y));
    });
  }

 private:
  static glm::vec3 SurfaceNormal(const PointFn& point, float u, float v, bool closedU) {
    constexpr float kStep = 1e-3F;
    for (int attempt = 0; attempt < 4; ++attempt) {
      // At a pole or a tip the sheet has no slope; look a little inside instead.
      const float nudge = 0.01F * static_cast<float>(attempt);
      const float vv = v < 0.5F ? v + nudge : v - nudge;
      const float u0 = closedU ? u - kStep : std::max(u - kStep, 0.0F);
      const float u1 = closedU ? u + kStep : std::min(u + kStep, 1.0F);
      const float v0 = std::max(vv - kStep, 0.0F);
      const float v1 = std::min(vv + kStep, 1.0F);
      const glm::vec3 du = point(u1, vv) - point(u0, vv);
      const glm::vec3 dv = point(u, v1) - point(u, v0);
      const glm::vec3 n = glm::cross(dv, du);
      const float scale = glm::length(du) * glm::length(dv);
      if (scale > 1e-14F && glm::length(n) > 1e-3F * scale) return glm::normalize(n);
    }
    return {0.0F, 1.0F, 0.0F};
  }

  Mesh mesh_;
  glm::mat4 xf_{1.0F};
  glm::mat3 normalXf_{1.0F};
};

// A named maker of one asset; each kind of art keeps a table of them.
template <class T>
struct Entry {
  std::string name;
  std::function<T()> build;
};

template <class T>
std::optional<T> BuildNamed(const std::vector<Entry<T>>& table, std::string_view name) {
  for (const Entry<T>& e : table) {
    if (e.name == name) return e.build();
  }
  return std::nullopt;
}

template <class T>
std::vector<std::string> NamesOf(const std::vector<Entry<T>>& table) {
  std::vector<std::string> out;
  out.reserve(table.size());
  for (const Entry<T>& e : table) out.push_back(e.name);
  return out;
}

}  // namespace cw::art::build
