// The game's models, built from a few solids with baked vertex colours. Each
// model sits where its node expects it (see the notes on each builder).

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "presentation/Art.h"
#include "presentation/ArtBuild.h"

namespace cw::art {

namespace build {
namespace {

using V2 = glm::vec2;
using V3 = glm::vec3;
using C4 = glm::vec4;

// ---- shared pieces ------------------------------------------------------------

C4 FlameColor(float t) {
  const C4 heart = Rgb(0xFFF2A8);
  const C4 body = Rgb(0xFFA22A);
  const C4 tip = Rgb(0xE2400E);
  // Two blends meet at t 0.4, where both give the body colour, so there is no visible seam. At t
  // 0.2 the colour is half heart and half body; at 0.7 it is half body and half tip.
  return t < 0.4F ? Mix(heart, body, t / 0.4F) : Mix(body, tip, (t - 0.4F) / 0.6F);
}

// A teardrop flame standing on base, white-yellow at the heart, red at the tip.
void Flame(MeshBuilder& b, V3 base, float height, float radius, int segments, float tipAlpha = 1.0F) {
  // The outline starts and ends at radius 0, which closes the flame at both ends. It is widest at
  // 28% of its height: a flame 0.11 tall with radius 0.03 bulges at about 0.031 above its base.
  const V2 profile[] = {{0.0F, 0.0F},
                        {radius * 0.75F, height * 0.1F},
                        {radius, height * 0.28F},
                        {radius * 0.78F, height * 0.52F},
                        {radius * 0.38F, height * 0.78F},
                        {0.0F, height}};
  auto g = b.Push(Translate(base));
  // Opacity falls in a straight line from 1 at the base to tipAlpha at the tip. With a tipAlpha of
  // 0.15, halfway up it is 0.575; the default of 1 keeps the flame solid.
  b.Lathe(profile, segments, [tipAlpha](float, float t) {
    const C4 c = FlameColor(t);
    return Alpha(c, 1.0F + (tipAlpha - 1.0F) * t);
  });
}

// A five-pointed star outline in the xz plane, one point towards +z.
std::vector<V2> Star(float r, float inner = 0.45F) {
  // Ten corners stand 36 degrees apart, starting at 90 degrees, which is +z. Even ones lie at r
  // and odd ones at r times inner, so a star of 0.016 has its notches at 0.0072.
  std::vector<V2> p;
  for (int i = 0; i < 10; ++i) {
    const float a = kPi * 0.5F + static_cast<float>(i) * kPi / 5.0F;
    const float rr = i % 2 == 0 ? r : r * inner;
    p.emplace_back(rr * std::cos(a), rr * std::sin(a));
  }
  return p;
}

// Pass the lower corner first. The points run along x and then z, in order of growing angle like
// those of Star.
std::vector<V2> Rect(float x0, float z0, float x1, float z1) { return {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}; }

// A flat shape laid onto a surface at p, facing n, its z side upwards.
void Decal(MeshBuilder& b, V3 p, V3 n, std::span<const V2> outline, float thickness, C4 color) {
  // The slab straddles p, half its thickness on each side. A decal 0.004 thick placed with a lift
  // of 0.002 therefore has its back exactly on the surface and its front 0.004 above it.
  auto g = b.Push(Facing(p, n));
  b.Prism(outline, -thickness * 0.5F, thickness * 0.5F, color, Shade(color, 0.85F));
}

// An octahedral gem standing on its lower point.
void Gem(MeshBuilder& b, V3 centre, float r, C4 color) {
  const V2 profile[] = {{0.0F, -r}, {r, 0.0F}, {r * 0.55F, r * 0.6F}, {0.0F, r * 0.6F}};
  auto g = b.Push(Translate(centre));
  // Remembers where the gem's vertices start, so the recolouring leaves alone whatever b already
  // held. The shade runs from 0.75 for level or downward normals to 1.35 for one pointing straight
  // up.
  const std::size_t m = b.Mark();
  b.Lathe(profile, 6, color);
  // Facets catch the light unevenly: a bright crown and a dark pavilion.
  b.Recolor(m, [&](const Vertex& v) { return Shade(color, 0.75F + 0.6F * std::max(v.normal.y, 0.0F)); });
}

// The coin is modelled flat round its own middle, then tilted, turned and finally moved, so centre
// is the point it turns about. From -h to 1.4 h it is 0.0108 thick.
void Coin(MeshBuilder& b, V3 centre, float r, float tilt, float yaw, int segments) {
  const C4 gold = Rgb(0xFFC83A);
  const C4 rim = Rgb(0xB07818);
  auto g = b.Push(Translate(centre) * RotateY(yaw) * RotateX(tilt));
  const float h = 0.0045F;
  const V2 profile[] = {{0.0F, -h}, {r, -h}, {r, h}, {r * 0.8F, h * 1.4F}, {0.0F, h * 1.4F}};
  const std::size_t m = b.Mark();
  b.Lathe(profile, segments, gold);
  // Splits edge from face by how level the normal is. The flat of a coin tilted by 25 degrees, the
  // steepest used by the treasure, still has a y of about 0.91, well over 0.6, and stays gold.
  b.Recolor(m, [&](const Vertex& v) { return std::abs(v.normal.y) < 0.6F ? rim : gold; });
}

// A bone: a shaft with a double knob at each end.
void Bone(MeshBuilder& b, V3 a, V3 c, float r, C4 color, int segments = 6) {
  // The shaft has no end caps, since the knobs cover its ends.
  b.Cylinder(a, c, r, r * 0.9F, color, segments, false);
  const V3 d = glm::normalize(c - a);
  // Finds the level direction across the bone, to set the knobs side by side. The ends must differ
  // and the bone must not stand upright: the cross product with the up axis would be zero, and
  // normalising it gives no usable direction.
  const V3 side = glm::normalize(glm::cross(d, V3(0, 1, 0))) * r * 0.9F;
  for (const V3 end : {a, c}) {
    // Each knob sits 0.9 r off the axis with a radius of 1.45 r, so the pair overlaps in the
    // middle and buries the shaft's end.
    b.Sphere(end + side, r * 1.45F, color, segments, 4);
    b.Sphere(end - side, r * 1.45F, color, segments, 4);
  }
}

// A rough stone: a box turned and squashed by the scatter.
void Stone(MeshBuilder& b, Random& rnd, V3 centre, float size, C4 color) {
  // Each stone takes seven numbers from the caller's Random: two turns, three sizes and two
  // shades. Adding or dropping a stone or a draw therefore changes everything placed later from
  // the same sequence.
  auto g = b.Push(Translate(centre) * RotateY(rnd.Range(0.0F, 90.0F)) * RotateX(rnd.Range(-15.0F, 15.0F)));
  const V3 half(size * rnd.Range(0.8F, 1.2F), size * rnd.Range(0.45F, 0.7F), size * rnd.Range(0.7F, 1.1F));
  b.Box(-half, half, Shade(color, rnd.Range(0.85F, 1.1F)), Shade(color, rnd.Range(1.05F, 1.25F)));
}

// ---- board -----------------------------------------------------------------------

// The floor square under the tile's node: x in [-1, 0], z in [0, 1], top at y = 0.
Mesh FloorTile() {
  MeshBuilder b;
  // A 3×3 top whose rim is a shade darker, so each tile reads as its own slab.
  const float cuts[] = {0.0F, 0.06F, 0.94F, 1.0F};
  // Vertex j * 4 + i is the grid corner in column i and row j. The nine cells share these sixteen
  // vertices, so the darker rim blends smoothly into the full colour over its 0.06 width.
  std::array<std::uint32_t, 16> idx{};
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      const bool inner = i > 0 && i < 3 && j > 0 && j < 3;
      const C4 c = inner ? C4(1.0F) : C4(0.8F, 0.79F, 0.78F, 1.0F);
      // Taking 1 from x puts the tile in [-1, 0] beside its node, while the texture coordinates
      // keep the plain 0 to 1 and show the picture once per tile.
      idx[static_cast<std::size_t>(j * 4 + i)] =
          b.Add({cuts[i] - 1.0F, 0.0F, cuts[j]}, {0, 1, 0}, c, {cuts[i], cuts[j]});
    }
  }
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      const auto a = static_cast<std::size_t>(j * 4 + i);
      // One step in x is +1 and one row is +4. The middle cell has a = 5 and joins corners 5, 6,
      // 10 and 9.
      b.Quad(idx[a], idx[a + 1], idx[a + 5], idx[a + 4]);
    }
  }
  // Each side face reuses the outermost 0.05 of the floor picture, a strip as high as the side is
  // deep, so the texture is not stretched. The dark tone sets the edge off from the top.
  const C4 side(0.45F, 0.44F, 0.43F, 1.0F);
  const float y0 = -0.05F;
  b.FaceWithNormal({{-1, y0, 0}, {0, y0, 0}, {0, 0, 0}, {-1, 0, 0}}, {0, 0, -1}, side,
                   {{0, 0}, {1, 0}, {1, 0.05F}, {0, 0.05F}});
  b.FaceWithNormal({{-1, y0, 1}, {0, y0, 1}, {0, 0, 1}, {-1, 0, 1}}, {0, 0, 1}, side,
                   {{0, 1}, {1, 1}, {1, 0.95F}, {0, 0.95F}});
  b.FaceWithNormal({{-1, y0, 0}, {-1, y0, 1}, {-1, 0, 1}, {-1, 0, 0}}, {-1, 0, 0}, side,
                   {{0, 0}, {0, 1}, {0.05F, 1}, {0.05F, 0}});
  b.FaceWithNormal({{0, y0, 0}, {0, y0, 1}, {0, 0, 1}, {0, 0, 0}}, {1, 0, 0}, side,
                   {{1, 0}, {1, 1}, {0.95F, 1}, {0.95F, 0}});
  return b.Take();
}

// A box whose faces take the wall texture by where they are: u along the
// wall (x), v up (y, half a unit per repeat), the top by its depth.
void WallBlock(MeshBuilder& b, V3 lo, V3 hi, C4 color) {
  // Each face is projected along its normal. On the long sides x -1 to 0 becomes u 0 to 1 and
  // height 0.5 becomes v 1; on top a depth from -0.05 to 0.05 becomes v 0 to 0.2. Blocks stacked
  // on each other therefore continue one picture without a jump.
  auto uv = [](V3 p, V3 n) -> V2 {
    if (std::abs(n.y) > 0.5F) return {p.x + 1.0F, (p.z + 0.05F) * 2.0F};
    if (std::abs(n.x) > 0.5F) return {(p.z + 0.05F) * 2.0F, p.y * 2.0F};
    return {p.x + 1.0F, p.y * 2.0F};
  };
  auto face = [&](std::array<V3, 4> p, V3 n, C4 c) {
    b.FaceWithNormal({p[0], p[1], p[2], p[3]}, n, c, {uv(p[0], n), uv(p[1], n), uv(p[2], n), uv(p[3], n)});
  };
  const V3 a = lo;
  const V3 z = hi;
  // Five faces are made and the underside is left out, because a block rests on the floor or on
  // the wall body. The top is slightly brighter and the two ends slightly darker than the long
  // sides.
  face({V3{a.x, z.y, a.z}, {z.x, z.y, a.z}, {z.x, z.y, z.z}, {a.x, z.y, z.z}}, {0, 1, 0}, Shade(color, 1.08F));
  face({V3{a.x, a.y, a.z}, {z.x, a.y, a.z}, {z.x, z.y, a.z}, {a.x, z.y, a.z}}, {0, 0, -1}, color);
  face({V3{a.x, a.y, z.z}, {z.x, a.y, z.z}, {z.x, z.y, z.z}, {a.x, z.y, z.z}}, {0, 0, 1}, color);
  face({V3{a.x, a.y, a.z}, {a.x, z.y, a.z}, {a.x, z.y, z.z}, {a.x, a.y, z.z}}, {-1, 0, 0}, Shade(color, 0.9F));
  face({V3{z.x, a.y, a.z}, {z.x, z.y, a.z}, {z.x, z.y, z.z}, {z.x, a.y, z.z}}, {1, 0, 0}, Shade(color, 0.9F));
}

// A wall segment along -x from its node: x in [-1, 0] (ends overlapping a
// little so corners close), half a unit tall, a tenth thick.
Mesh WallPiece() {
  MeshBuilder b;
  // The overlap equals half the wall's thickness, so two walls meeting at a right angle on a node
  // fill the corner squarely. Change one and the other must change with it.
  constexpr float kOverlap = 0.05F;
  constexpr float kBody = 0.44F;
  WallBlock(b, {-1.0F - kOverlap, 0.0F, -0.05F}, {kOverlap, kBody, 0.05F}, C4(1.0F));
  // The top course: four capstones of slightly uneven height and set.
  Random rnd(0x3A11U);
  constexpr int kStones = 4;
  // The body's full length is 1.1, so each of the four stones has 0.275, less a joint of 0.009
  // between neighbours.
  const float length = 1.0F + 2.0F * kOverlap;
  for (int i = 0; i < kStones; ++i) {
    const float x0 = -1.0F - kOverlap + length * static_cast<float>(i) / kStones;
    const float x1 = x0 + length / kStones - 0.006F;
    // The second stone is always exactly 0.5 high and gives the piece its full height; the others
    // end between 0.475 and 0.498.
    const float top = i == 1 ? 0.5F : kBody + rnd.Range(0.035F, 0.058F);
    const float dz = rnd.Range(-0.006F, 0.006F);
    const float tone = rnd.Range(0.88F, 1.05F);
    WallBlock(b, {x0 + 0.003F, kBody, -0.052F + dz}, {x1, top, 0.052F + dz}, C4(tone, tone, tone * 0.98F, 1.0F));
  }
  b.Ground(0, 0.5F, 0.62F);
  return b.Take();
}

// A torch in an iron sconce, modelled round the node that sits just off the
// wall's face at its top. The bracket reaches 0.055 both ways in z, so the
// same model meets the wall whichever side it is mounted on.
Mesh WallTorch() {
  MeshBuilder b;
  const C4 iron = Rgb(0x2E2C2A);
  const C4 ironLit = Rgb(0x4A4642);
  const C4 wood = Rgb(0x5A3418);
  // The bar is 0.11 long in z and so reaches 0.055 each way from the node; the two plates in the
  // next line sit near its ends, one for each possible wall side.
  b.BoxAt({0.0F, -0.075F, 0.0F}, {0.014F, 0.012F, 0.11F}, iron);
  for (const float z : {-0.05F, 0.05F}) b.BoxAt({0.0F, -0.07F, z}, {0.045F, 0.065F, 0.006F}, ironLit);
  // Every bumped wall carries one, so it is kept light.
  b.Cylinder({0, -0.09F, 0}, {0, -0.055F, 0}, 0.016F, 0.022F, ironLit, 6, true);
  b.Cylinder({0, -0.11F, 0}, {0, 0.035F, 0}, 0.010F, 0.013F, wood, 5, true);
  // The parts are sunk into each other to leave no gaps: the dark head covers the wood from 0.005
  // to 0.05, and the first flame starts at 0.045, inside the head.
  b.Cylinder({0, 0.005F, 0}, {0, 0.05F, 0}, 0.017F, 0.019F, Rgb(0x2A1A0E), 6, true);
  Flame(b, {0.0F, 0.045F, 0.0F}, 0.11F, 0.03F, 6);
  // A smaller flame set off the axis breaks the roundness of the first.
  Flame(b, {0.008F, 0.05F, 0.004F}, 0.07F, 0.018F, 4);
  return b.Take();
}

void Skull(MeshBuilder& b, V3 at, float yaw, int segments) {
  const C4 bone = Rgb(0xD9CFB4);
  const C4 hole = Rgb(0x1C1612);
  // The matrices apply from right to left: the skull is modelled small at its own origin facing
  // +z, enlarged by 1.35, tipped by 12 degrees, turned by yaw and only then moved to its place.
  auto g = b.Push(Translate(at) * RotateY(yaw) * RotateX(-12.0F) * Scale(glm::vec3(1.35F)));
  b.Ellipsoid({0.0F, 0.038F, -0.004F}, {0.034F, 0.032F, 0.04F}, bone, segments, segments / 2 + 2);
  b.BoxAt({0.0F, 0.017F, 0.03F}, {0.042F, 0.022F, 0.024F}, Shade(bone, 0.92F));
  // The eye sockets are dark balls that break through the surface, which saves cutting real holes.
  for (const float s : {-1.0F, 1.0F}) b.Sphere({s * 0.013F, 0.036F, 0.031F}, 0.0095F, hole, 6, 4);
  b.BoxAt({0.0F, 0.024F, 0.042F}, {0.006F, 0.008F, 0.004F}, hole);
  b.BoxAt({0.0F, 0.009F, 0.043F}, {0.028F, 0.004F, 0.003F}, Shade(bone, 0.6F));
}

// Floor clutter round the tile centre, kept off the middle where the hero stands.
Mesh Decor(int kind, bool low) {
  // The kind picks both the model and the seed, so each comes out the same whenever it is built.
  // The low flag matters only for kind 0, which drops its extra bones and stones; the table offers
  // no low version of kind 1.
  MeshBuilder b;
  const C4 bone = Rgb(0xCFC4A8);
  const C4 rock = Rgb(0x5E5852);
  Random rnd(kind == 0 ? 0x5C011U : 0xB07U);
  if (kind == 0) {
    // Clutter lies on many tiles and is a few pixels big: it gets few triangles, since a
    // software rasteriser shades every vertex on one thread.
    Skull(b, {0.2F, 0.0F, 0.17F}, -35.0F, 8);
    Bone(b, {-0.27F, 0.01F, -0.1F}, {-0.12F, 0.01F, -0.18F}, 0.008F, bone, 4);
    if (!low) {
      Bone(b, {-0.22F, 0.012F, -0.22F}, {-0.17F, 0.022F, -0.06F}, 0.007F, Shade(bone, 0.92F), 4);
      Bone(b, {0.08F, 0.008F, 0.26F}, {0.18F, 0.008F, 0.3F}, 0.006F, Shade(bone, 0.95F), 4);
      for (int i = 0; i < 5; ++i) {
        // The distance never falls below 0.2, which keeps these stones out of the middle of the
        // tile.
        const float a = rnd.Range(0.0F, kTau);
        const float r = rnd.Range(0.2F, 0.32F);
        Stone(b, rnd, {r * std::cos(a), 0.006F, r * std::sin(a)}, rnd.Range(0.01F, 0.018F), rock);
      }
    }
  } else {
    // A cracked pot on its side with a piece broken out of it, shards and rubble.
    const C4 clay = Rgb(0x9A5230);
    const C4 inside = Rgb(0x3A1E12);
    {
      // Read from right to left: the pot is lowered by 0.055 so that its widest ring lies on the
      // origin, laid on its side, turned by 25 degrees and lifted by 0.058. The belly's radius is
      // 0.06, so it sinks 0.002 into the floor and does not hover.
      auto g = b.Push(Translate({-0.19F, 0.058F, 0.16F}) * RotateY(25.0F) * RotateZ(-90.0F) *
                      Translate({0.0F, -0.055F, 0.0F}));
      const V2 outer[] = {{0.0F, 0.0F},     {0.04F, 0.0F},    {0.056F, 0.03F}, {0.06F, 0.055F},
                          {0.046F, 0.085F}, {0.028F, 0.095F}, {0.033F, 0.108F}};
      // Runs from the lip down to the base, opposite to the outer outline, which makes this
      // surface face into the pot.
      const V2 inner[] = {{0.028F, 0.106F}, {0.024F, 0.095F}, {0.04F, 0.083F}, {0.052F, 0.055F}, {0.0F, 0.01F}};
      // Turning only 82% of a full circle leaves a gap of about 65 degrees, the broken-out piece.
      // Both walls must use the same share, or the edges of the break would not line up.
      b.Lathe(outer, 12, clay, 0.0F, kTau * 0.82F);
      b.Lathe(inner, 12, inside, 0.0F, kTau * 0.82F);
    }
    for (int i = 0; i < 3; ++i) {
      // The shards lie in a row leading towards the pot, at (-0.06, 0.24), (-0.11, 0.20) and
      // (-0.16, 0.16) in x and z.
      auto g = b.Push(Translate({-0.06F - 0.05F * static_cast<float>(i), 0.0F, 0.24F - 0.04F * static_cast<float>(i)}) *
                      RotateY(rnd.Range(0.0F, 180.0F)));
      const std::vector<V2> shard = {{-0.02F, -0.01F}, {0.015F, -0.014F}, {0.022F, 0.008F}, {-0.006F, 0.016F}};
      b.Prism(shard, 0.0F, 0.005F, clay, Shade(inside, 1.4F));
    }
    for (int i = 0; i < 7; ++i) {
      // Angles from -2.3 to -0.7 radians have a negative sine, so the rubble stays on the -z side,
      // across the tile from the pot and its shards.
      const float a = rnd.Range(-2.3F, -0.7F);
      const float r = rnd.Range(0.16F, 0.3F);
      Stone(b, rnd, {r * std::cos(a), 0.01F, r * std::sin(a)}, rnd.Range(0.014F, 0.03F), rock);
    }
  }
  b.Ground(0, 0.06F, 0.75F);
  return b.Take();
}

// A tile's fog: the tile's square, its picture's x along +x and rows along +z.
Mesh FogTile() {
  // Centred on its node, unlike the floor tile, which has its node at a corner.
  MeshBuilder b;
  const C4 w(1.0F);
  const float half = 0.5F;
  b.FaceWithNormal({{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}}, {0, 1, 0}, w,
                   {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  return b.Take();
}

Mesh FogPlane() {
  // Ten units wide with the picture repeated three times each way, about 3.3 units per repeat.
  MeshBuilder b;
  const C4 w(1.0F);
  b.FaceWithNormal({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 1, 0}, w, {{0, 0}, {3, 0}, {3, 3}, {0, 3}});
  return b.Take();
}

// ---- heroes --------------------------------------------------------------------
// Feet at the origin, facing +z, about half a unit tall; hands at (±0.13, 0.2).

constexpr V3 kHandLeft{-0.13F, 0.2F, 0.035F};
// Body sets the hand spheres on these two points and the held models start from them, so a change
// moves hand and weapon together. The wrist in Body and in the barbarian's bracers has its own
// numbers and must be moved by hand.
constexpr V3 kHandRight{0.13F, 0.2F, 0.035F};

// Only skin, width, shoulderSize and robe have defaults, so each hero has to set the colours that
// Body will read. The mage can leave out legs and boots, because robe skips the code that uses
// them.
struct Look {
  C4 skin = Rgb(0xE2AE8A);
  C4 torso;
  C4 legs;
  C4 boots;
  C4 upperArms;
  C4 forearms;
  C4 hands;
  C4 belt;
  C4 shoulders;
  float width = 1.0F;  // torso breadth
  float shoulderSize = 0.034F;
  bool robe = false;  // a long robe instead of legs
};

// The torso's outline (radius, height); scaled by the look's width and a flatter depth.
constexpr std::array<V2, 6> kTorso = {V2{0.072F, 0.15F}, {0.082F, 0.2F},   {0.092F, 0.27F},
                                      {0.09F, 0.31F},    {0.062F, 0.335F}, {0.03F, 0.345F}};
// Anything laid on the torso has to be flattened by this same factor, or by a little more as the
// tabard does; otherwise it sinks into the body or floats off it.
constexpr float kTorsoDepth = 0.68F;

// Gives the outline's radius at height y by straight interpolation, holding the first or last
// radius outside its range. The points must be listed from bottom to top. On kTorso a height of
// 0.255 lies 79% of the way from 0.2 to 0.27, which gives about 0.090.
float ProfileRadius(std::span<const V2> profile, float y) {
  if (y <= profile.front().y) return profile.front().x;
  for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
    if (y <= profile[i + 1].y) {
      // The lower limit on the height difference avoids a division by zero between two points at
      // the same height.
      const float t = (y - profile[i].y) / std::max(profile[i + 1].y - profile[i].y, 1e-6F);
      return profile[i].x + (profile[i + 1].x - profile[i].x) * t;
    }
  }
  return profile.back().x;
}

// Where a decal sits on a lathed body scaled by (sx, 1, sz): angle 90° is the front, 270° the back.
std::pair<V3, V3> OnBody(std::span<const V2> profile, float sx, float sz, float degrees, float y, float lift) {
  // On a squashed body the normal is not the direction from the axis: each part is divided by its
  // scale, as for an ellipse. The body's slope is ignored, so n is always level. For the knight's
  // back at 270 degrees and height 0.22, the radius of 0.0912 times a depth of 0.7208 plus the
  // lift gives a z of about -0.068.
  const float a = glm::radians(degrees);
  const float r = ProfileRadius(profile, y);
  const V3 n = glm::normalize(V3(std::cos(a) / sx, 0.0F, std::sin(a) / sz));
  return {V3(r * std::cos(a) * sx, y, r * std::sin(a) * sz) + n * lift, n};
}

// Draws the figure shared by all heroes, coloured and widened by the Look. Neighbouring parts are
// pushed into each other so that no gaps show; clothes and headgear are added by the callers on
// top. With robe set there are no legs or hips, and the caller has to supply what hides the space
// below the torso.
void Body(MeshBuilder& b, const Look& k) {
  const float w = k.width;
  if (!k.robe) {
    for (const float s : {-1.0F, 1.0F}) {
      // Reaches further in +z than in -z, so the toes point forwards. The boot ends at 0.04, its
      // cuff runs from 0.035 to 0.062 and the leg begins at 0.055, each starting inside the one
      // before.
      b.Box({s * 0.046F - 0.028F, 0.0F, -0.032F}, {s * 0.046F + 0.028F, 0.04F, 0.05F}, k.boots, Shade(k.boots, 1.15F));
      b.Cylinder({s * 0.046F, 0.035F, 0.0F}, {s * 0.046F, 0.062F, 0.0F}, 0.031F, 0.03F, Shade(k.boots, 0.9F), 8);
      b.Cylinder({s * 0.046F, 0.055F, 0.003F}, {s * 0.05F * w, 0.17F, 0.0F}, 0.026F, 0.032F, k.legs, 8, false);
    }
    // The hips span heights 0.126 to 0.21 and hide the joint between the leg tops at 0.17 and the
    // torso's open lower end at 0.15.
    b.Ellipsoid({0.0F, 0.168F, 0.0F}, {0.079F * w, 0.042F, 0.054F}, Shade(k.legs, 0.95F), 10, 4);
  }
  {
    // The flattening applies only inside these braces; the head and arms that follow must not be
    // squashed.
    auto g = b.Push(Scale({w, 1.0F, kTorsoDepth}));
    b.Lathe(kTorso, 14, [&](float, float t) { return Shade(k.torso, 0.82F + 0.25F * t); });
    // Stands slightly proud of the torso, whose radius is about 0.074 at the belt's lower edge and
    // 0.08 at its upper one.
    const V2 belt[] = {{0.0812F, 0.162F}, {0.0822F, 0.19F}};
    b.Lathe(belt, 14, k.belt);
  }
  // Placed outside the flattened block so that the buckle keeps its own thickness; its z therefore
  // has to include the depth factor by hand.
  b.BoxAt({0.0F, 0.177F, 0.082F * kTorsoDepth + 0.002F}, {0.024F, 0.022F, 0.008F}, Rgb(0xD8B04A));
  b.Cylinder({0.0F, 0.325F, 0.0F}, {0.0F, 0.365F, 0.002F}, 0.023F, 0.021F, Shade(k.skin, 0.9F), 8, false);
  b.Ellipsoid({0.0F, 0.397F, 0.003F}, {0.05F, 0.053F, 0.05F}, k.skin, 12, 8);
  b.Sphere({0.0F, 0.39F, 0.052F}, 0.0085F, Shade(k.skin, 0.93F), 5, 3);
  for (const float s : {-1.0F, 1.0F}) {
    b.Sphere({s * 0.018F, 0.402F, 0.045F}, 0.0068F, Rgb(0x1A1410), 5, 3);
    b.Sphere({s * 0.051F, 0.396F, 0.0F}, 0.011F, Shade(k.skin, 0.95F), 5, 3);  // ears
    const V3 shoulder(s * (0.088F * w), 0.31F, 0.0F);
    const V3 elbow(s * (0.1F * w + 0.026F), 0.252F, -0.006F);
    // Shoulder and elbow move outwards with the width, but the wrist does not, because the hand
    // must stay where the props expect it. At width 1.16 the elbow is at 0.142 and the arm slopes
    // back in to 0.131.
    const V3 wrist(s * 0.131F, 0.212F, 0.028F);
    // The square root makes arms grow less than the torso: a width of 1.16 thickens them by only
    // about 8%.
    b.Capsule(shoulder, elbow, 0.022F * std::sqrt(w), k.upperArms, 7);
    b.Capsule(elbow, wrist, 0.019F * std::sqrt(w), k.forearms, 7);
    b.Sphere(s > 0 ? kHandRight : kHandLeft, 0.021F, k.hands, 7, 4);
    b.Ellipsoid(
        {s * 0.088F * w, 0.318F, 0.0F}, {k.shoulderSize, k.shoulderSize * 0.78F, k.shoulderSize * 0.95F},
        [&](float, float v) { return Shade(k.shoulders, 0.8F + 0.35F * v); }, 9, 5);
  }
}

// A hood round the head, open at the face, its peak pulled back and up.
void Hood(MeshBuilder& b, V3 centre, float radius, C4 outer, C4 inner, V3 peak, float opening) {
  // Returns a surface function for a given radius, so that shell and lining share one shape. The
  // angle starts past +z by the opening and stops short of it by the same amount: 0.95 leaves
  // about 54 degrees free on each side of the face. From bottom to top it climbs from -81 to 90
  // degrees.
  auto point = [=](float r) {
    return [=](float u, float v) {
      const float theta = kPi * 0.5F + opening + u * (kTau - 2.0F * opening);
      const float phi = -0.45F * kPi + v * 0.95F * kPi;
      const V3 dir(std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta));
      // Measures how closely a direction points up and back. The fourth power keeps the pull
      // local: straight along that direction the full peak is added, 45 degrees away only a
      // quarter of it.
      const float k = std::max(0.0F, glm::dot(dir, glm::normalize(V3(0.0F, 0.62F, -0.78F))));
      return centre + dir * r + peak * (k * k * k * k);
    };
  };
  // The outer cloth gets lighter towards the top; the second shell, at 93% of the radius, is the
  // dark lining seen through the opening.
  b.Surface(12, 8, false, point(radius), [=](float, float v) { return Shade(outer, 0.8F + 0.3F * v); });
  b.Surface(
      12, 8, false, point(radius * 0.93F), [=](float, float) { return inner; }, true);
}

// A cloak hanging from the shoulders over the back (the side the camera sees).
void Cloak(MeshBuilder& b, float top, float bottom, float r0, float r1, float spanDegrees, C4 color,
           std::uint32_t seed) {
  // Centres the cloth on 270 degrees, the back. A span of 170 covers 185 to 355 degrees; the
  // thief's 230 starts at 155 and so wraps round the sides a little to the front.
  const float a0 = glm::radians(270.0F - spanDegrees * 0.5F);
  const float span = glm::radians(spanDegrees);
  b.Surface(
      14, 6, false,
      [=](float u, float v) {
        const float a = a0 + u * span;
        // The ripple grows with the square of v, so the shoulder edge stays level and only the hem
        // waves, by at most 0.012. The seed merely shifts the waves round the cloak, and seeds
        // that differ by 7 give the same one.
        const float hem = v * v * 0.012F * std::sin(a * 9.0F + static_cast<float>(seed % 7U));
        const float r = r0 + (r1 - r0) * v;
        return V3(r * std::cos(a), top + (bottom - top) * v + hem, r * std::sin(a) * 0.86F);
      },
      [=](float, float v) { return Shade(color, 1.05F - 0.3F * v); }, true);
}

// The tabard: a cloth panel over the chest and another over the back.
void Tabard(MeshBuilder& b, float width, C4 color, C4 trim) {
  // The warrior and the knight repeat these four points to place their emblems, so a change here
  // must be made there too. The extra 6% of depth keeps the cloth outside the torso.
  const V2 profile[] = {{0.09F, 0.1F}, {0.088F, 0.19F}, {0.097F, 0.275F}, {0.095F, 0.302F}};
  auto g = b.Push(Scale({width, 1.0F, kTorsoDepth * 1.06F}));
  // Two panels of 68 degrees each, one centred on the front and one on the back, leave the sides
  // open for the arms.
  for (const float centre : {90.0F, 270.0F}) {
    const float a0 = glm::radians(centre - 34.0F);
    const float a1 = glm::radians(centre + 34.0F);
    b.Lathe(
        profile, 6, [&](float, float t) { return t < 0.08F ? trim : Shade(color, 0.85F + 0.25F * t); }, a0, a1);
  }
}

// Like the other heroes, it fills in a Look, lets Body draw the figure and then lays clothing and
// headgear over it. Ground comes last, starting from vertex 0, so that it works on the finished
// model.
Mesh Warrior() {
  MeshBuilder b;
  Look k;
  k.torso = Rgb(0x9AA3AD);
  k.legs = Rgb(0x6A7078);
  k.boots = Rgb(0x5A3A22);
  k.upperArms = Rgb(0x7D868F);
  k.forearms = Rgb(0x8F98A1);
  k.hands = Rgb(0x7A838C);
  k.belt = Rgb(0x4A2E18);
  k.shoulders = Rgb(0xC0C8D0);
  k.shoulderSize = 0.046F;
  Body(b, k);
  const C4 red = Rgb(0xB0201C);
  const C4 gold = Rgb(0xD8A838);
  Tabard(b, 1.0F, red, gold);
  // A gold emblem on the back, where the camera sees it.
  const V2 diamond[] = {{0.0F, 0.03F}, {0.022F, 0.0F}, {0.0F, -0.03F}, {-0.022F, 0.0F}};
  // These must be the same points as in Tabard, and the scales passed to OnBody the same as its
  // Push, or the emblem would sink into the cloth or hover over it.
  const std::array<V2, 4> tabardProfile = {V2{0.09F, 0.1F}, {0.088F, 0.19F}, {0.097F, 0.275F}, {0.095F, 0.302F}};
  auto [p, n] = OnBody(tabardProfile, 1.0F, kTorsoDepth * 1.06F, 270.0F, 0.245F, 0.002F);
  Decal(b, p, n, diamond, 0.004F, gold);
  // Horned helmet.
  const C4 steel = Rgb(0xA8B0B8);
  // It sits above the brows, so the face shows under the rim; the nose guard comes down over it.
  const V2 helm[] = {{0.0565F, 0.408F}, {0.055F, 0.43F}, {0.047F, 0.448F}, {0.03F, 0.462F}, {0.0F, 0.468F}};
  // The helmet is open below and wider than the skull at each height, so the top of the head stays
  // hidden inside it.
  b.Lathe(helm, 14, [&](float, float t) { return Shade(steel, 0.85F + 0.3F * t); });
  const V2 rim[] = {{0.057F, 0.404F}, {0.06F, 0.408F}, {0.06F, 0.418F}, {0.057F, 0.422F}};
  b.Lathe(rim, 14, Shade(steel, 0.75F));
  b.Box({-0.0055F, 0.382F, 0.05F}, {0.0055F, 0.41F, 0.058F}, Shade(steel, 0.9F));
  // Cheek guards down the sides of the face.
  for (const float s : {-1.0F, 1.0F}) {
    b.Box({s * 0.05F - 0.006F, 0.37F, -0.01F}, {s * 0.05F + 0.006F, 0.41F, 0.035F}, Shade(steel, 0.85F));
  }
  const C4 horn = Rgb(0xEDE2C6);
  for (const float s : {-1.0F, 1.0F}) {
    // The first point lies at 0.048, inside the helmet's radius of about 0.055, so the horn's root
    // is buried. Each of the five points has its own radius, shrinking almost to nothing at the
    // tip.
    const V3 path[] = {{s * 0.048F, 0.43F, 0.0F},
                       {s * 0.076F, 0.442F, 0.004F},
                       {s * 0.096F, 0.466F, 0.0F},
                       {s * 0.104F, 0.496F, -0.01F},
                       {s * 0.098F, 0.512F, -0.016F}};
    const float radii[] = {0.015F, 0.012F, 0.0085F, 0.005F, 0.0015F};
    b.Tube(
        path, radii, [&](float, float t) { return Shade(horn, 1.0F - 0.35F * t); }, 7);
  }
  b.Ground(0, 0.2F, 0.72F);
  return b.Take();
}

Mesh Mage() {
  MeshBuilder b;
  Look k;
  // Has to be set before Body is called, as this hero leaves the leg and boot colours unset.
  k.robe = true;
  k.torso = Rgb(0x2B46B4);
  k.upperArms = Rgb(0x2B46B4);
  k.forearms = Rgb(0x3552C4);
  // Bare hands: takes the default skin colour, so a new skin tone would have to be set above this
  // line.
  k.hands = k.skin;
  k.belt = Rgb(0xE0B040);
  k.shoulders = Rgb(0x2F4ABC);
  k.shoulderSize = 0.03F;
  const C4 gold = Rgb(0xF0C048);
  const C4 blue = k.torso;
  // The robe falls to the floor and widens; stars and a gold hem trim it.
  const std::array<V2, 5> robe = {V2{0.0F, 0.0F}, {0.118F, 0.0F}, {0.1F, 0.08F}, {0.084F, 0.17F}, {0.08F, 0.2F}};
  constexpr float kRobeDepth = 0.8F;
  {
    auto g = b.Push(Scale({1.0F, 1.0F, kRobeDepth}));
    b.Lathe(robe, 16, [&](float, float t) { return Shade(blue, 0.68F + 0.4F * t); });
    // Lies 0.003 outside the robe's lower edge, so the gold covers the blue all the way round.
    const V2 hem[] = {{0.121F, 0.0F}, {0.121F, 0.02F}, {0.112F, 0.026F}};
    b.Lathe(hem, 16, gold);
  }
  Body(b, k);
  struct StarAt {
    float degrees;
    float y;
    float size;
  };
  // Four stars sit round the back, between 240 and 295 degrees, and the last, at 110, near the
  // front.
  for (const StarAt s : {StarAt{265.0F, 0.06F, 0.016F}, StarAt{295.0F, 0.13F, 0.012F}, StarAt{240.0F, 0.15F, 0.011F},
                         StarAt{270.0F, 0.255F, 0.015F}, StarAt{110.0F, 0.09F, 0.013F}}) {
    const auto outline = Star(s.size);
    // The robe's outline ends at 0.2. Above that ProfileRadius would keep returning the robe's
    // last radius, so the star at 0.255 takes the torso's outline and its flatter depth instead.
    if (s.y < 0.2F) {
      auto [p, n] = OnBody(robe, 1.0F, kRobeDepth, s.degrees, s.y, 0.002F);
      Decal(b, p, n, outline, 0.004F, gold);
    } else {
      auto [p, n] = OnBody(kTorso, 1.0F, kTorsoDepth, s.degrees, s.y, 0.002F);
      Decal(b, p, n, outline, 0.004F, gold);
    }
  }
  for (const float s : {-1.0F, 1.0F}) {
    b.Cylinder({s * 0.129F, 0.214F, 0.022F}, {s * 0.131F, 0.208F, 0.03F}, 0.025F, 0.026F, gold, 8);  // cuffs
  }
  const C4 beard = Rgb(0xECECF2);
  b.Ellipsoid({0.0F, 0.36F, 0.04F}, {0.034F, 0.052F, 0.022F}, beard, 10, 6);
  b.Ellipsoid({0.0F, 0.382F, 0.05F}, {0.03F, 0.008F, 0.01F}, beard, 8, 4);
  // Tall pointed hat with a wide brim; its tip leans back.
  const C4 hatBlue = Rgb(0x1E2F86);
  const V2 brim[] = {{0.0F, 0.422F}, {0.104F, 0.418F}, {0.106F, 0.424F}, {0.0F, 0.434F}};
  b.Lathe(brim, 16, hatBlue);
  const V2 band[] = {{0.064F, 0.428F}, {0.0625F, 0.452F}};
  b.Lathe(band, 14, gold);
  // The hat rises from 0.43 to 0.58 while its radius shrinks from 0.061 to 0. The backward lean
  // grows with the square of v, so the base stays upright on the brim and the tip ends 0.055
  // behind it.
  b.Surface(
      12, 10, true,
      [](float u, float v) {
        const float a = u * kTau;
        const float r = 0.061F * std::pow(1.0F - v, 0.85F);
        return V3(r * std::cos(a) + 0.008F * v, 0.43F + 0.15F * v, r * std::sin(a) - 0.055F * v * v);
      },
      [&](float, float v) { return Shade(hatBlue, 0.95F + 0.35F * v); });
  // Here x is the star's height and y its size. The lines below solve the hat's own formula for
  // its back edge: height 0.47 gives v 0.27, radius 0.047 and z about -0.052. If the hat changes
  // shape, these numbers must follow.
  for (const V2 star : {V2{0.47F, 0.012F}, V2{0.51F, 0.009F}}) {
    const float v = (star.x - 0.43F) / 0.15F;
    const float r = 0.061F * std::pow(1.0F - v, 0.85F);
    const V3 p(0.008F * v, star.x, -r - 0.055F * v * v - 0.001F);
    Decal(b, p, glm::normalize(V3(0.0F, 0.35F, -1.0F)), Star(star.y), 0.003F, gold);
  }
  b.Ground(0, 0.2F, 0.72F);
  return b.Take();
}

Mesh Ranger() {
  MeshBuilder b;
  Look k;
  k.torso = Rgb(0x3E7E34);
  k.legs = Rgb(0x5B4630);
  k.boots = Rgb(0x4A3320);
  k.upperArms = Rgb(0x2F6328);
  k.forearms = Rgb(0x6B4A2E);
  k.hands = Rgb(0x6B4A2E);
  k.belt = Rgb(0x5A3A1E);
  k.shoulders = Rgb(0x2F6328);
  Body(b, k);
  const C4 cloak = Rgb(0x24572A);
  // Drawn before the quiver, which is placed by hand to lie just behind the cloth; widening the
  // cloak means moving the quiver back as well.
  Cloak(b, 0.335F, 0.08F, 0.09F, 0.135F, 170.0F, cloak, 3);
  Hood(b, {0.0F, 0.398F, -0.002F}, 0.063F, Rgb(0x2C6A30), Rgb(0x12240F), {0.0F, 0.012F, -0.05F}, 0.95F);
  // Quiver over the cloak, its mouth by the right shoulder, arrows showing.
  const C4 leather = Rgb(0x704424);
  const V3 q0(-0.045F, 0.17F, -0.118F);
  const V3 q1(0.055F, 0.37F, -0.118F);
  b.Cylinder(q0, q1, 0.02F, 0.024F, leather, 8);
  // A darker band over the last 6% of the quiver's length forms its mouth.
  b.Cylinder(q1 - (q1 - q0) * 0.06F, q1, 0.026F, 0.026F, Shade(leather, 0.7F), 8, false);
  const V3 d = glm::normalize(q1 - q0);
  const C4 feathers[] = {Rgb(0xD8382C), Rgb(0xF0EEE4), Rgb(0xD8382C)};
  for (int i = 0; i < 3; ++i) {
    // Spreads the arrows 0.011 apart and sets the middle one 0.006 forward, so they do not stand
    // in a plain row.
    const V3 off(static_cast<float>(i - 1) * 0.011F, 0.0F, static_cast<float>(i % 2) * 0.006F);
    const V3 tip = q1 + off + d * 0.05F;
    // The shaft begins 0.02 inside the mouth, so it seems to come out of the quiver, and rises
    // 0.05 beyond it.
    b.Cylinder(q1 + off - d * 0.02F, tip, 0.003F, 0.003F, Rgb(0xC8A878), 4, false);
    b.Cylinder(tip - d * 0.028F, tip + d * 0.004F, 0.009F, 0.004F, feathers[i], 4);
  }
  b.Ground(0, 0.2F, 0.72F);
  return b.Take();
}

Mesh Barbarian() {
  MeshBuilder b;
  Look k;
  k.width = 1.16F;
  // Set before the lines that copy it: torso, arms and hands take the value skin has at that
  // moment, which makes them bare.
  k.skin = Rgb(0xD49A70);
  k.torso = k.skin;
  k.legs = Rgb(0x6A4A2E);
  k.boots = Rgb(0x8A765E);
  k.upperArms = k.skin;
  k.forearms = k.skin;
  k.hands = k.skin;
  k.belt = Rgb(0x3E2A18);
  k.shoulders = Shade(k.skin, 1.05F);
  k.shoulderSize = 0.038F;
  const std::size_t start = b.Mark();
  Body(b, k);
  const C4 fur = Rgb(0x7A5A3A);
  // A fur kilt and fur boot tops, their colours speckled.
  const std::size_t furFrom = b.Mark();
  {
    // The braces end this scaling before the boot tops are drawn, as those belong at the feet's
    // unscaled positions.
    auto g = b.Push(Scale({k.width, 1.0F, 0.76F}));
    const V2 kilt[] = {{0.085F, 0.2F}, {0.098F, 0.14F}, {0.112F, 0.095F}, {0.1F, 0.088F}};
    b.Lathe(kilt, 16, fur);
  }
  for (const float s : {-1.0F, 1.0F}) {
    b.Cylinder({s * 0.046F, 0.045F, 0.0F}, {s * 0.047F, 0.08F, 0.0F}, 0.036F, 0.034F, Shade(fur, 1.2F), 8);
  }
  // Has to come before the strap is added, because it recolours everything since furFrom. Hashing
  // the position gives vertices at the same spot the same shade, between 0.8 and 1.2, so seams do
  // not show. The added 7000 keeps the numbers positive; turning a negative float into an unsigned
  // integer is undefined.
  b.Recolor(furFrom, [](const Vertex& v) {
    const auto h = Hash(static_cast<std::uint32_t>(v.position.x * 4000.0F + 7000.0F),
                        static_cast<std::uint32_t>(v.position.y * 4000.0F + 7000.0F));
    return Shade(v.color, 0.8F + 0.4F * Unit(h));
  });
  // A leather strap across the chest and back.
  {
    // A level ring is flattened in depth, tipped by 38 degrees and raised to the chest, in that
    // order, so it runs from one shoulder to the opposite hip.
    auto g = b.Push(Translate({0.0F, 0.25F, 0.0F}) * RotateZ(38.0F) * Scale({1.0F, 1.0F, 0.72F}));
    const V2 strap[] = {{0.1F, -0.012F}, {0.103F, 0.0F}, {0.1F, 0.012F}};
    b.Lathe(strap, 14, Rgb(0x4A2C16));
  }
  for (const float s : {-1.0F, 1.0F}) {
    // Repeats the elbow and wrist of Body so that the bracer follows the forearm; keep the two in
    // step. It covers 45% to 90% of the way to the wrist and is slightly thicker than the arm.
    const V3 elbow(s * (0.1F * k.width + 0.026F), 0.252F, -0.006F);
    const V3 wrist(s * 0.131F, 0.212F, 0.028F);
    b.Cylinder(elbow + (wrist - elbow) * 0.45F, elbow + (wrist - elbow) * 0.9F, 0.023F, 0.022F, Rgb(0x5A3A20), 8);
  }
  // Big orange mane and beard, braided.
  const C4 hair = Rgb(0xD05A18);
  const std::size_t hairFrom = b.Mark();
  b.Surface(
      16, 9, false,
      [](float u, float v) {
        // Leaves about 49 degrees free on each side of the face, in the same way as Hood.
        const float opening = 0.85F;
        const float theta = kPi * 0.5F + opening + u * (kTau - 2.0F * opening);
        const float phi = -0.35F * kPi + v * 0.85F * kPi;
        // Two waves, round the head and up it, push the surface in and out by up to 10%, which
        // makes the smooth shell look like shaggy hair.
        const float shag = 1.0F + 0.1F * std::sin(theta * 7.0F) * std::cos(phi * 5.0F);
        const V3 dir(std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta));
        return V3(0.0F, 0.405F, -0.006F) + dir * V3(0.064F, 0.062F, 0.066F) * shag;
      },
      [&](float u, float v) { return Shade(hair, 0.85F + 0.2F * v + 0.1F * std::sin(u * 40.0F)); });
  b.Ellipsoid({0.0F, 0.36F, 0.038F}, {0.043F, 0.046F, 0.026F}, hair, 10, 6);
  for (const float s : {-1.0F, 1.0F}) {
    // A braid: a tube that swells and pinches down the back.
    std::vector<V3> braid;
    std::vector<float> radius;
    for (int i = 0; i <= 8; ++i) {
      const float t = static_cast<float>(i) / 8.0F;
      braid.emplace_back(s * (0.032F + 0.006F * t), 0.375F - 0.107F * t, -0.062F - 0.015F * t);
      // Thin and thick points alternate to suggest plaiting: 0.0105, then 0.0145, and so on, with
      // up to 0.003 taken off towards the end.
      radius.push_back((i % 2 == 0 ? 0.0105F : 0.0145F) - 0.003F * t);
    }
    b.Tube(braid, radius, Shade(hair, 0.95F), 6);
    // The clasp starts exactly where the braid's last point lies, at height 0.268 and depth
    // -0.077.
    b.Cylinder({s * 0.038F, 0.268F, -0.077F}, {s * 0.038F, 0.258F, -0.077F}, 0.011F, 0.011F, Rgb(0xD8B04A), 6);
  }
  const V3 beardBraid[] = {{0.0F, 0.33F, 0.05F}, {0.0F, 0.315F, 0.052F}, {0.0F, 0.3F, 0.054F}, {0.0F, 0.288F, 0.055F}};
  const float beardRadius[] = {0.014F, 0.01F, 0.012F, 0.007F};
  b.Tube(beardBraid, beardRadius, Shade(hair, 0.9F), 6);

  // Speckles mane, beard and braids together, from 0.88 to 1.12, so they read as one head of hair.
  // The clasps were added after the mark and are varied as well.
  b.Recolor(hairFrom, [](const Vertex& v) {
    const auto h = Hash(static_cast<std::uint32_t>(v.position.x * 5000.0F + 9000.0F),
                        static_cast<std::uint32_t>(v.position.z * 5000.0F + 9000.0F));
    return Shade(v.color, 0.88F + 0.24F * Unit(h));
  });
  b.Ground(start, 0.2F, 0.72F);
  return b.Take();
}

Mesh Knight() {
  MeshBuilder b;
  Look k;
  k.torso = Rgb(0xDCE0E6);
  k.legs = Rgb(0xC4C9D0);
  k.boots = Rgb(0xA9AFB8);
  k.upperArms = Rgb(0xC9CED6);
  k.forearms = Rgb(0xD6DAE0);
  k.hands = Rgb(0xB8BEC6);
  k.belt = Rgb(0xD4A537);
  k.shoulders = Rgb(0xEEF0F4);
  k.shoulderSize = 0.05F;
  Body(b, k);
  const C4 gold = Rgb(0xE0B040);
  const C4 white = Rgb(0xF4F1E8);
  Tabard(b, 1.0F, white, gold);
  // A gold cross on the back of the tabard.
  const std::array<V2, 4> tabardProfile = {V2{0.09F, 0.1F}, {0.088F, 0.19F}, {0.097F, 0.275F}, {0.095F, 0.302F}};
  // Puts the same cross on the chest and on the back. The upright spans heights 0.16 to 0.28, and
  // the crossbar sits 0.02 above its middle.
  for (const float side : {90.0F, 270.0F}) {
    auto [p, n] = OnBody(tabardProfile, 1.0F, kTorsoDepth * 1.06F, side, 0.22F, 0.002F);
    Decal(b, p, n, Rect(-0.008F, -0.06F, 0.008F, 0.06F), 0.004F, gold);
    Decal(b, p + V3(0, 0.02F, 0), n, Rect(-0.035F, -0.008F, 0.035F, 0.008F), 0.004F, gold);
  }
  for (const float s : {-1.0F, 1.0F}) {
    b.Ellipsoid({s * 0.094F, 0.296F, 0.0F}, {0.043F, 0.03F, 0.045F}, Shade(k.shoulders, 0.92F), 10, 6);
    b.Sphere({s * 0.1F, 0.352F, 0.0F}, 0.009F, gold, 6, 4);
  }
  // Great helm with a visor slit and a plume sweeping back.
  const C4 silver = Rgb(0xE2E6EC);
  // Closed at top and bottom and wider than the head, so the face Body has drawn is hidden
  // completely.
  const V2 helm[] = {{0.0F, 0.352F},   {0.055F, 0.352F}, {0.059F, 0.362F}, {0.061F, 0.42F},
                     {0.055F, 0.446F}, {0.035F, 0.461F}, {0.0F, 0.467F}};
  b.Lathe(helm, 16, [&](float, float t) { return Shade(silver, 0.82F + 0.3F * t); });
  const V2 band[] = {{0.0625F, 0.414F}, {0.0625F, 0.426F}};
  b.Lathe(band, 16, gold);
  const C4 slit = Rgb(0x0E1216);
  // The visor is painted on as dark boxes reaching out to 0.0625, just past the helm's 0.061, and
  // not cut into the metal.
  b.Box({-0.042F, 0.398F, 0.052F}, {0.042F, 0.409F, 0.0625F}, slit);
  b.Box({-0.0045F, 0.37F, 0.054F}, {0.0045F, 0.397F, 0.0625F}, slit);
  b.Box({-0.004F, 0.43F, 0.05F}, {0.004F, 0.462F, 0.058F}, gold);
  b.Sphere({0.0F, 0.468F, -0.004F}, 0.012F, gold, 8, 5);
  const V3 plume[] = {{0.0F, 0.47F, 0.0F},     {0.0F, 0.497F, -0.012F}, {0.0F, 0.51F, -0.045F},
                      {0.0F, 0.497F, -0.085F}, {0.0F, 0.466F, -0.112F}, {0.0F, 0.435F, -0.124F}};
  const float radii[] = {0.012F, 0.021F, 0.024F, 0.02F, 0.013F, 0.003F};
  b.Tube(
      plume, radii,
      [](float u, float t) {
        // Runs from gold at the root to cream at the tip, while the sine adds four lighter and
        // darker stripes round the plume to suggest feathers.
        const C4 c = Mix(Rgb(0xF2B834), Rgb(0xFFF6D8), t);
        return Shade(c, 0.92F + 0.12F * std::sin(u * kTau * 4.0F));
      },
      8);
  b.Ground(0, 0.2F, 0.72F);
  return b.Take();
}

Mesh Thief() {
  MeshBuilder b;
  Look k;
  // A narrow build; the pouches below multiply by the same width so that they stay on the hips.
  k.width = 0.86F;
  k.torso = Rgb(0x3C2E48);
  k.legs = Rgb(0x2A2232);
  k.boots = Rgb(0x1E1824);
  k.upperArms = Rgb(0x3C2E48);
  k.forearms = Rgb(0x34283E);
  k.hands = Rgb(0x2A2232);
  k.belt = Rgb(0x5A4030);
  k.shoulders = Rgb(0x4A2E5E);
  k.shoulderSize = 0.03F;
  Body(b, k);
  const C4 purple = Rgb(0x552A78);
  Cloak(b, 0.34F, 0.2F, 0.08F, 0.11F, 230.0F, Shade(purple, 0.8F), 5);
  Hood(b, {0.0F, 0.4F, -0.004F}, 0.061F, purple, Rgb(0x140A1C), {0.0F, 0.03F, -0.07F}, 0.85F);
  // Scarf round the neck, over the mouth, its tail down the back.
  const C4 scarf = Rgb(0x7E6A90);
  std::vector<V3> ring;
  // Thirteen points for twelve steps: the last falls on the first and closes the loop.
  for (int i = 0; i <= 12; ++i) {
    const float a = static_cast<float>(i) / 12.0F * kTau;
    ring.emplace_back(0.042F * std::cos(a), 0.345F, 0.036F * std::sin(a));
  }
  // One radius is enough here, since the scarf is equally thick all the way round.
  const float ringRadius[] = {0.014F};
  b.Tube(ring, ringRadius, scarf, 6);
  b.Ellipsoid({0.0F, 0.376F, 0.034F}, {0.045F, 0.024F, 0.024F}, scarf, 10, 6);
  const V3 tail[] = {{0.01F, 0.345F, -0.04F}, {0.025F, 0.3F, -0.07F}, {0.04F, 0.245F, -0.08F}};
  const float tailRadius[] = {0.013F, 0.011F, 0.008F};
  b.Tube(tail, tailRadius, Shade(scarf, 0.9F), 6);
  // Two pouches sit towards the front at either side, at 20 and 160 degrees, and one at the back,
  // all at belt height.
  for (const float a : {20.0F, 160.0F, 270.0F}) {
    const float r = glm::radians(a);
    b.BoxAt({0.086F * k.width * std::cos(r), 0.17F, 0.06F * std::sin(r)}, {0.026F, 0.028F, 0.02F}, Rgb(0x6A4A30));
  }
  b.Ground(0, 0.2F, 0.72F);
  return b.Take();
}

// ---- hand props ----------------------------------------------------------------
// Modelled in the hero's space: the nodes sit at the hero's origin.

void HeldTorch(MeshBuilder& b, V3 hand) {
  // The stick runs from 0.055 below the hand to 0.12 above it and leans forwards, so the flame
  // stays clear of the arm and face.
  const V3 bottom = hand + V3(0.0F, -0.055F, -0.008F);
  const V3 top = hand + V3(0.0F, 0.12F, 0.025F);
  b.Cylinder(bottom, top, 0.009F, 0.012F, Rgb(0x6A4020), 6);
  const V3 d = glm::normalize(top - bottom);
  b.Cylinder(top - d * 0.04F, top + d * 0.005F, 0.016F, 0.018F, Rgb(0x2E1E10), 8);
  // Turns the local up axis along the stick, so the flame continues the line of the torch.
  auto g = b.Push(Along(top, top + d));
  Flame(b, {0.0F, 0.0F, 0.0F}, 0.085F, 0.026F, 8);
}

Mesh PropTorch(bool left) {
  MeshBuilder b;
  HeldTorch(b, left ? kHandLeft : kHandRight);
  return b.Take();
}

// The defaults describe the warrior's sword, which passes an empty list; KnightBlade and Dagger
// override them. Changing a default therefore changes that sword.
struct BladeLook {
  float grip = 0.05F;
  float blade = 0.2F;
  float width = 0.012F;
  float guard = 0.07F;
  C4 steel = Rgb(0xC8D0D8);
  C4 hilt = Rgb(0x5A3620);
  C4 fittings = Rgb(0x8A8F96);
};

// A blade held at the hand, pointing along dir.
void Blade(MeshBuilder& b, V3 hand, V3 dir, const BladeLook& k) {
  // From here on y runs along the blade with 0 at the middle of the grip, so pommel, guard and
  // blade need only heights.
  auto g = b.Push(Along(hand, hand + dir));
  b.Cylinder({0, -k.grip * 0.5F, 0}, {0, k.grip * 0.5F, 0}, 0.008F, 0.009F, k.hilt, 6);
  b.Sphere({0, -k.grip * 0.5F - 0.006F, 0}, 0.012F, k.fittings, 6, 4);
  b.BoxAt({0, k.grip * 0.5F + 0.005F, 0}, {k.guard, 0.011F, 0.016F}, k.fittings);
  // With the default look the blade starts at 0.035, just inside the guard, and its point is at
  // 0.235. The grip is measured from its middle, hence the half.
  const float start = k.grip * 0.5F + 0.01F;
  const V2 profile[] = {{k.width, start}, {k.width * 0.95F, start + k.blade * 0.85F}, {0.0F, start + k.blade}};
  // Added inside the hand's frame, this flattens only the blade. With four segments the
  // cross-section is a diamond, about 0.012 by 0.0034 from centre to edge, which gives a ridge and
  // two cutting edges.
  auto flat = b.Push(Scale({1.0F, 1.0F, 0.28F}));
  const std::size_t m = b.Mark();
  b.Lathe(profile, 4, k.steel);
  b.Recolor(m, [&](const Vertex& v) { return Shade(k.steel, 0.8F + 0.3F * std::max(v.normal.y, 0.0F)); });
}

// Keeps weapon_Mage_left a known name with nothing to draw, since the staff needs only the right
// hand.
Mesh Empty() { return {}; }

Mesh WarriorRight() {
  MeshBuilder b;
  Blade(b, kHandRight, glm::normalize(V3(0.12F, 0.75F, 0.65F)), {});
  return b.Take();
}

Mesh WarriorLeft() {
  MeshBuilder b;
  // A round shield on the left arm, turned outwards and a little forwards.
  const V3 centre = kHandLeft + V3(-0.03F, 0.015F, 0.005F);
  auto g = b.Push(Along(centre, centre + glm::normalize(V3(-0.85F, 0.1F, 0.5F))));
  const C4 wood = Rgb(0x6B4A2A);
  const C4 steel = Rgb(0xA8B0B8);
  const C4 red = Rgb(0xA82220);
  // Back, rim and face are separate outlines sharing their edges, so wood, steel and paint meet in
  // sharp lines. In this frame y points out of the shield, and the face bulges to 0.02.
  const V2 back[] = {{0.0F, -0.008F}, {0.086F, -0.008F}};
  b.Lathe(back, 16, wood);
  const V2 rim[] = {{0.086F, -0.008F}, {0.091F, 0.0F}, {0.086F, 0.011F}, {0.08F, 0.011F}};
  b.Lathe(rim, 16, steel);
  const V2 face[] = {{0.08F, 0.009F}, {0.05F, 0.016F}, {0.0F, 0.02F}};
  b.Lathe(face, 16, [&](float u, float) {
    // The remainder wraps four times round the shield and each wrap is split in half, which gives
    // eight wedges of 45 degrees, red and gold in turn. Sixteen segments put two in each wedge.
    return std::fmod(u * 4.0F, 1.0F) < 0.5F ? red : Rgb(0xE0B040);  // quartered red and gold
  });
  b.Sphere({0.0F, 0.02F, 0.0F}, 0.022F, steel, 10, 6);
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) / 8.0F * kTau;
    b.Sphere({0.072F * std::cos(a), 0.012F, 0.072F * std::sin(a)}, 0.005F, steel, 5, 3);
  }
  return b.Take();
}

Mesh MageRight() {
  MeshBuilder b;
  const C4 wood = Rgb(0x6E4424);
  std::vector<V3> path;
  Random rnd(0x57AFFU);
  // Seven points, one for each entry in radii below. The staff stands from 0.015 to 0.53 and
  // passes close to the hand.
  for (int i = 0; i <= 6; ++i) {
    const float t = static_cast<float>(i) / 6.0F;
    const float y = 0.015F + 0.515F * t;
    // The ends get no wobble, so the foot and the top stay in place; the inner points shift
    // sideways by up to 0.004 and make the wood look grown.
    const float wobble = (i == 0 || i == 6) ? 0.0F : rnd.Range(-0.004F, 0.004F);
    path.emplace_back(kHandRight.x + 0.005F * t + wobble, y, kHandRight.z + 0.01F - 0.012F * t);
  }
  const float radii[] = {0.008F, 0.009F, 0.009F, 0.01F, 0.01F, 0.011F, 0.012F};
  b.Tube(
      path, radii, [&](float u, float) { return Shade(wood, 0.85F + 0.15F * std::sin(u * kTau * 3.0F)); }, 6);
  const V3 top = path.back();
  // The orb's radius is 0.026 and its centre lies 0.034 above the staff, so it floats 0.008 clear
  // of the wood and the claws appear to hold it.
  const V3 orb = top + V3(0.0F, 0.034F, 0.0F);
  for (int i = 0; i < 3; ++i) {
    const float a = static_cast<float>(i) / 3.0F * kTau;
    // Each claw starts at the staff's top, bends outwards and ends about 0.023 from the orb's
    // centre, just inside the glass.
    const V3 claw[] = {top, top + V3(0.02F * std::cos(a), 0.02F, 0.02F * std::sin(a)),
                       orb + V3(0.018F * std::cos(a), 0.014F, 0.018F * std::sin(a))};
    const float clawRadius[] = {0.006F, 0.005F, 0.002F};
    b.Tube(claw, clawRadius, Shade(wood, 0.8F), 5);
  }
  b.Ellipsoid(
      orb, V3(0.026F), [](float, float v) { return Mix(Rgb(0x3AA8F0), Rgb(0xD8FAFF), v); }, 12, 8);
  return b.Take();
}

Mesh RangerLeft() {
  MeshBuilder b;
  // A bow held upright at the side, bowed forwards, its string behind.
  std::vector<V3> limb;
  std::vector<float> radius;
  constexpr int kSteps = 12;
  for (int i = 0; i <= kSteps; ++i) {
    // Runs from -1 at the lower tip over 0 at the grip to 1 at the upper tip.
    const float t = -1.0F + 2.0F * static_cast<float>(i) / kSteps;
    // The sixth power is close to nothing until near the tips, 0.0003 halfway out but 0.02 at the
    // end, so only the last part of each limb curls forwards.
    const float recurve = std::pow(std::abs(t), 6.0F) * 0.02F;
    limb.emplace_back(kHandLeft.x, kHandLeft.y + 0.165F * t, kHandLeft.z + 0.05F * (1.0F - t * t) - 0.02F + recurve);
    radius.push_back(0.0085F - 0.0045F * std::abs(t));
  }
  const C4 wood = Rgb(0x8A5A2C);
  b.Tube(
      limb, radius, [&](float, float t) { return std::abs(t - 0.5F) < 0.08F ? Rgb(0x3A2414) : wood; }, 6);
  // Taken from the limb's two ends, so the string stays tied on if the bow's shape changes.
  const V3 string[] = {limb.front(), limb.back()};
  const float stringRadius[] = {0.0025F};
  b.Tube(string, stringRadius, Rgb(0xE4DECC), 3);
  return b.Take();
}

Mesh RangerRight() {
  MeshBuilder b;
  // An arrow held ready, pointing forwards and down.
  const V3 d = glm::normalize(V3(0.05F, -0.3F, 1.0F));
  const V3 tail = kHandRight - d * 0.07F;
  const V3 tip = kHandRight + d * 0.15F;
  b.Cylinder(tail, tip, 0.0035F, 0.0035F, Rgb(0xC8A878), 5);
  b.Cone(tip, tip + d * 0.03F, 0.009F, Rgb(0x9AA2AA), 6);
  // Puts the origin at the arrow's tail with y along the shaft, so the three feathers need only a
  // turn of 120 degrees each and rise 0.035 from the end.
  auto g = b.Push(Along(tail, tail + d));
  for (int i = 0; i < 3; ++i) {
    auto turn = b.Push(RotateY(static_cast<float>(i) * 120.0F));
    b.Box({0.0F, 0.0F, -0.001F}, {0.012F, 0.035F, 0.001F}, i == 0 ? Rgb(0xF0EEE4) : Rgb(0xD8382C));
  }
  return b.Take();
}

// An axe head at `at` on a haft running along `up`; one blade or two, facing out sideways.
void AxeHead(MeshBuilder& b, V3 at, V3 up, float size, bool doubled) {
  // The extra quarter turn lays the outline flat along the haft: its second coordinate runs along
  // up, and the prism's thickness points across the blade.
  auto g = b.Push(Along(at, at + up) * RotateX(90.0F));
  const C4 steel = Rgb(0xA0A8B0);
  // A single-bladed axe gets only the -x side.
  for (const float s : doubled ? std::vector<float>{-1.0F, 1.0F} : std::vector<float>{-1.0F}) {
    std::vector<V2> blade = {{0.012F, -0.032F}, {0.055F, -0.058F}, {0.083F, -0.026F}, {0.088F, 0.0F},
                             {0.083F, 0.026F},  {0.055F, 0.058F},  {0.012F, 0.032F}};
    for (V2& p : blade) p = V2(p.x * s, p.y) * size;
    // Mirroring in x turns the order of the points round; reversing the list restores the winding
    // of the other blade, so its faces do not end up inside out.
    if (s < 0.0F) std::reverse(blade.begin(), blade.end());
    b.Prism(blade, -0.005F * size, 0.005F * size, steel, Rgb(0xDDE4EA));
  }
  b.BoxAt({0.0F, 0.0F, 0.0F}, V3(0.028F, 0.02F, 0.075F) * size, Shade(steel, 0.7F));
}

Mesh BarbarianRight() {
  MeshBuilder b;
  const V3 low = kHandRight + V3(-0.006F, -0.15F, 0.015F);
  // Higher up the haft leans a little outwards and back, and the grip, head and spike below all
  // follow the direction d taken from these two points.
  const V3 high = kHandRight + V3(0.012F, 0.3F, -0.02F);
  b.Cylinder(low, high, 0.011F, 0.011F, Rgb(0x5E3A1E), 6);
  const V3 d = glm::normalize(high - low);
  b.Cylinder(kHandRight - d * 0.03F, kHandRight + d * 0.05F, 0.013F, 0.013F, Rgb(0x2E1C10), 6, false);
  AxeHead(b, high - d * 0.045F, d, 1.0F, true);
  b.Cone(high, high + d * 0.035F, 0.01F, Rgb(0xA0A8B0), 6);
  return b.Take();
}

Mesh BarbarianLeft() {
  MeshBuilder b;
  const V3 low = kHandLeft + V3(0.0F, -0.05F, 0.01F);
  const V3 high = kHandLeft + V3(-0.004F, 0.12F, 0.03F);
  b.Cylinder(low, high, 0.009F, 0.009F, Rgb(0x5E3A1E), 6);
  // The head is 62% of the big axe's size and sits 0.02 below the haft's top.
  AxeHead(b, high - glm::normalize(high - low) * 0.02F, glm::normalize(high - low), 0.62F, false);
  return b.Take();
}

// Longer than the default sword: the blade starts at 0.04 from the hand and ends at 0.34.
BladeLook KnightBlade() {
  BladeLook k;
  k.grip = 0.06F;
  k.blade = 0.3F;
  k.width = 0.013F;
  k.guard = 0.09F;
  k.steel = Rgb(0xE0E6EC);
  k.hilt = Rgb(0x2A3A7A);
  k.fittings = Rgb(0xE0B040);
  return k;
}

Mesh KnightRight() {
  MeshBuilder b;
  Blade(b, kHandRight, glm::normalize(V3(0.1F, 0.85F, 0.5F)), KnightBlade());
  return b.Take();
}

Mesh KnightLeft() {
  MeshBuilder b;
  // A tall kite shield, white with a gold border and cross, turned outwards.
  const V3 centre = kHandLeft + V3(-0.022F, -0.01F, 0.01F);
  // From here the outlines are drawn in the shield's own plane, and their thickness points
  // outwards, away from the hero.
  auto g = b.Push(Facing(centre, glm::normalize(V3(-0.9F, 0.05F, 0.45F))));
  const std::vector<V2> kite = {{-0.075F, 0.09F}, {0.075F, 0.09F},  {0.078F, 0.03F}, {0.05F, -0.06F},
                                {0.0F, -0.15F},   {-0.05F, -0.06F}, {-0.078F, 0.03F}};
  const C4 gold = Rgb(0xE0B040);
  b.Prism(kite, -0.006F, 0.006F, gold, Shade(gold, 0.8F));
  std::vector<V2> inner = kite;
  // Shrinking to 86% round the origin and shifting up by 0.004 leaves a gold border on each side.
  for (V2& p : inner) p = p * 0.86F + V2(0.0F, 0.004F);
  // The layers are stacked: gold up to 0.006, white from there to 0.009, the cross from there to
  // 0.012. Each starts where the last one ends, so none has to share its front with another.
  b.Prism(inner, 0.006F, 0.009F, Rgb(0xF4F2EC), Rgb(0xD8D4CC));
  b.Prism(Rect(-0.011F, -0.1F, 0.011F, 0.075F), 0.009F, 0.012F, gold, gold);
  b.Prism(Rect(-0.05F, 0.0F, 0.05F, 0.022F), 0.009F, 0.012F, gold, gold);
  return b.Take();
}

BladeLook Dagger() {
  BladeLook k;
  k.grip = 0.04F;
  k.blade = 0.095F;
  k.width = 0.01F;
  k.guard = 0.04F;
  k.steel = Rgb(0x9098A4);
  k.hilt = Rgb(0x4A2A60);
  k.fittings = Rgb(0x5A5E66);
  return k;
}

Mesh ThiefHand(bool left) {
  MeshBuilder b;
  // Mirrors the sideways part of the direction, so both daggers point slightly outwards, forwards
  // and down.
  const float s = left ? -1.0F : 1.0F;
  Blade(b, left ? kHandLeft : kHandRight, glm::normalize(V3(0.12F * s, -0.15F, 1.0F)), Dagger());
  return b.Take();
}

// ---- the ghost ---------------------------------------------------------------
// Hovering with its hem at y 0.1, origin on the floor below it, facing +z.

Mesh Ghost(bool awake) {
  MeshBuilder b;
  const float bottom = 0.1F;
  // Awake, the ghost stands taller, widens its hem and straightens up; the rest of the body
  // follows from these few numbers.
  const float height = awake ? 0.56F : 0.5F;
  const float headV = 0.78F;
  // The dome fills exactly the height left above headV. Asleep that is 0.5 times 0.22, or 0.11, so
  // the head's centre is at 0.49 and its top at 0.6.
  const float headR = height * (1.0F - headV);
  const float hem = awake ? 0.23F : 0.2F;
  const float bend = awake ? -0.015F : 0.075F;  // asleep it curls forwards over itself
  const C4 pale = awake ? Rgb(0xECE4F0) : Rgb(0xC8DCFF);
  auto body = [=](float u, float v) {
    const float theta = u * kTau;
    const float y = bottom + height * v;
    const float yHead = bottom + height * headV;
    float r = 0.0F;
    if (v >= headV) {
      const float d = (y - yHead) / headR;
      // A circle's outline, which shrinks to radius 0 at the top and closes the head. The limit at
      // 0 guards the root against rounding just past the edge.
      r = headR * std::sqrt(std::max(0.0F, 1.0F - d * d));
    } else {
      // Equals headR at the neck, where it meets the dome without a step, and hem at the bottom.
      r = headR + (hem - headR) * std::pow((headV - v) / headV, 1.7F);
    }
    // A wavy, torn hem: folds round it, dropping lower in places.
    const float low = std::pow(1.0F - v, 5.0F);
    // The folds count 7, 13 and 23 round the ghost. They must be whole numbers, or the wave would
    // not meet itself where the circle closes. Together they move the hem by at most 0.05, so it
    // stays at least 0.05 above the floor.
    const float wave = 0.03F * std::sin(theta * 7.0F) + 0.012F * std::sin(theta * 13.0F + 1.3F) +
                       0.008F * std::sin(theta * 23.0F + 0.4F);
    r += low * 0.02F * std::sin(theta * 7.0F);
    const V3 dir(std::cos(theta), 0.0F, std::sin(theta));
    // The cube leaves the lower body upright and puts the bend into the head, forwards by up to
    // 0.075 asleep and slightly back when awake.
    V3 p = V3(0.0F, y + low * wave, bend * v * v * v) + dir * r;
    // The hood's peak, pulled up and back.
    if (v > 0.6F) {
      const V3 radial = glm::normalize(V3(dir.x * r, (y - yHead) + 1e-4F, dir.z * r));
      // The fifth power narrows the pull to a small area pointing up and back, so a peak forms
      // there and the rest of the dome stays round.
      const float k = std::max(0.0F, glm::dot(radial, glm::normalize(V3(0.0F, 0.7F, -0.7F))));
      p += V3(0.0F, 0.02F, -0.045F) * std::pow(k, 5.0F);
    }
    return p;
  };
  b.Surface(24, 16, true, body, [=](float, float v) {
    // Opacity climbs from 0.35 at the hem to full at 35% of the height, so the ghost seems to
    // dissolve towards the floor.
    return Alpha(Shade(pale, 0.72F + 0.32F * v), 0.35F + 0.65F * Smooth(0.0F, 0.35F, v));
  });
  // Repeats the head height used inside body; eyes, arms and mouth are all placed from it and from
  // faceZ, so they follow both poses.
  const float yHead = bottom + height * headV;
  // The hood's dark opening, pushed out of the head so it reads from the side too.
  const float faceZ = bend * headV * headV * headV + headR * 0.86F;
  b.Ellipsoid({0.0F, yHead - 0.006F, faceZ}, {0.072F, 0.066F, 0.036F}, Rgb(0x141A2E), 12, 8);
  if (!awake) {
    for (const float s : {-1.0F, 1.0F}) {
      // Closed eyes: thin level bars on the dark opening.
      b.BoxAt({s * 0.028F, yHead + 0.004F, faceZ + 0.033F}, {0.032F, 0.005F, 0.006F}, Rgb(0x7890BC));
    }
    b.Capsule({-0.085F, yHead - 0.1F, faceZ - 0.03F}, {0.085F, yHead - 0.1F, faceZ - 0.03F}, 0.034F, Shade(pale, 0.9F),
              10);
  } else {
    for (const float s : {-1.0F, 1.0F}) {
      b.Ellipsoid({s * 0.03F, yHead + 0.008F, faceZ + 0.026F}, {0.025F, 0.031F, 0.014F}, Rgb(0xFF2A16), 10, 6);
      // The bright core lies 0.011 further out than the red eye round it, otherwise it would be
      // hidden inside.
      b.Ellipsoid({s * 0.03F, yHead + 0.01F, faceZ + 0.037F}, {0.011F, 0.014F, 0.006F}, Rgb(0xFFC090), 8, 4);
      const V3 arm[] = {{s * 0.1F, yHead - 0.08F, 0.02F},
                        {s * 0.125F, yHead - 0.09F, 0.11F},
                        {s * 0.115F, yHead - 0.095F, 0.21F},
                        {s * 0.1F, yHead - 0.1F, 0.27F}};
      const float armRadius[] = {0.04F, 0.032F, 0.023F, 0.014F};
      b.Tube(
          arm, armRadius, [=](float, float t) { return Alpha(Shade(pale, 0.95F), 1.0F - 0.25F * t); }, 8);
      for (int f = -1; f <= 1; ++f) {
        const V3 from = arm[3];
        // Three fingers fan out from the arm's last point, f being -1, 0 and 1. Multiplying by s
        // mirrors the fan for the other hand.
        b.Cone(from, from + V3(s * 0.012F * static_cast<float>(f) * 0.9F + s * 0.004F, -0.012F, 0.04F), 0.006F,
               Shade(pale, 0.85F), 5);
      }
    }
    b.Ellipsoid({0.0F, yHead - 0.04F, faceZ + 0.024F}, {0.026F, 0.02F, 0.014F}, Rgb(0x05060A), 8, 5);
  }
  return b.Take();
}

// ---- tile contents -----------------------------------------------------------

// A chest whose node is the tile corner: centred at (-0.5, 0, 0.5), lid open backwards.
Mesh Treasure() {
  MeshBuilder b;
  // The chest is modelled round its own middle, and this moves it to the centre of the floor
  // square beside the node.
  auto g = b.Push(Translate({-0.5F, 0.0F, 0.5F}));
  const C4 wood = Rgb(0x7A4A24);
  const C4 gold = Rgb(0xE8B838);
  const float hw = 0.15F;
  const float hd = 0.1F;
  const float h = 0.13F;
  // Five planks of 0.06 make up exactly the chest's width of 0.3, so a change to hw also needs a
  // new plank width or count. Light and dark alternate to show the joints.
  for (int i = 0; i < 5; ++i) {
    const float x0 = -hw + 0.06F * static_cast<float>(i);
    const C4 plank = Shade(wood, i % 2 == 0 ? 1.0F : 0.86F);
    b.Box({x0, 0.0F, -hd}, {x0 + 0.06F, h, hd}, plank, Shade(Rgb(0x4A2A12), 1.0F));
  }
  for (const float x : {-0.1F, 0.1F})
    b.Box({x - 0.012F, 0.0F, -hd - 0.004F}, {x + 0.012F, h + 0.002F, hd + 0.004F}, gold);
  b.Box({-hw - 0.004F, 0.0F, -hd - 0.004F}, {hw + 0.004F, 0.018F, hd + 0.004F}, Shade(gold, 0.85F));
  // Lock and keyhole are on the -z side, which makes that the front; the lid hinges at +z.
  b.Box({-0.022F, 0.07F, -hd - 0.01F}, {0.022F, 0.12F, -hd}, gold);
  b.Box({-0.005F, 0.082F, -hd - 0.0115F}, {0.005F, 0.1F, -hd - 0.009F}, Rgb(0x1A1008));
  // Heaped coins and a gem.
  b.Ellipsoid(
      {0.0F, h, 0.0F}, {0.132F, 0.035F, 0.085F},
      [&](float u, float) { return Shade(gold, 0.9F + 0.2F * std::sin(u * 31.0F)); }, 16, 6, 0.5F, 1.0F);
  Random rnd(0x7EA5U);
  for (int i = 0; i < 9; ++i) {
    // Coins are strewn over the mound by angle and a distance of up to 0.7 of its width.
    const float a = rnd.Range(0.0F, kTau);
    const float r = rnd.Range(0.0F, 0.7F);
    const V3 p(0.11F * r * std::cos(a), 0.0F, 0.07F * r * std::sin(a));
    // Lifts each coin onto the mound: in the middle it lies at 0.167, and at a distance of 0.7 at
    // about 0.157. The offset of 0.002 keeps it from sinking in.
    const float y = h + 0.035F * std::sqrt(std::max(0.0F, 1.0F - r * r)) + 0.002F;
    Coin(b, {p.x, y, p.z}, 0.022F, rnd.Range(-25.0F, 25.0F), rnd.Range(0.0F, 180.0F), 8);
  }
  Gem(b, {0.03F, h + 0.045F, 0.0F}, 0.022F, Rgb(0xE02448));
  Gem(b, {-0.06F, h + 0.03F, 0.02F}, 0.014F, Rgb(0x28D070));
  // The lid, a half barrel hinged at the back edge and thrown open.
  {
    // The hinge line becomes the origin, so the lid is modelled closed, reaching from z 0 to -0.2,
    // and the turn swings it open by 108 degrees.
    auto lid = b.Push(Translate({0.0F, h, hd}) * RotateX(108.0F));
    b.Surface(
        6, 8, false,
        [=](float u, float v) {
          const float a = kPi * v;
          // Half a circle stretched to a height of 0.09: it starts at the front edge, at v 0, and
          // ends on the hinge at v 1.
          return V3(-hw + 2.0F * hw * u, 0.09F * std::sin(a), -hd - hd * std::cos(a));
        },
        [&](float u, float) {
          const float x = -hw + 2.0F * hw * u;
          // Gold within 0.02 of x = 0.1 on either side, in line with the two straps on the chest
          // below.
          return std::abs(std::abs(x) - 0.1F) < 0.02F ? gold : Shade(wood, 0.95F);
        },
        true);
    b.FaceWithNormal({{-hw, 0.0F, -2.0F * hd}, {hw, 0.0F, -2.0F * hd}, {hw, 0.0F, 0.0F}, {-hw, 0.0F, 0.0F}}, {0, -1, 0},
                     Rgb(0x7A1822));
    for (const float s : {-1.0F, 1.0F}) {
      std::vector<V3> cap;
      for (int i = 0; i <= 8; ++i) {
        const float a = kPi * static_cast<float>(i) / 8.0F;
        // The same curve as the lid's, so the end walls close it without a gap; change both
        // together.
        cap.emplace_back(s * hw, 0.09F * std::sin(a), -hd - hd * std::cos(a));
      }
      b.FaceWithNormal(cap, {s, 0, 0}, Shade(wood, 0.8F));
    }
  }
  b.Ground(0, 0.1F, 0.7F);
  return b.Take();
}

// The ghost's lair: a ring of runes and bones flat on the floor.
Mesh TreasureLair() {
  MeshBuilder b;
  const C4 purple = Rgb(0x3E1236);
  const C4 red = Rgb(0xA82030);
  // Flat pieces lie at slightly different heights, the dark ring at 0.008 and the red ones at
  // 0.009, so they do not flicker through one another.
  b.Disc({0.0F, 0.008F, 0.0F}, 0.33F, 0.4F, purple, Shade(purple, 0.7F), 32);
  b.Disc({0.0F, 0.009F, 0.0F}, 0.24F, 0.262F, red, red, 32);
  b.Disc({0.0F, 0.009F, 0.0F}, 0.345F, 0.36F, red, red, 32);
  Random rnd(0x1A1EU);
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) / 8.0F * 360.0F;
    // Moves each rune out to 0.3, between the two red rings, and turns it to face the centre;
    // eight of them stand 45 degrees apart.
    auto g = b.Push(RotateY(-a) * Translate({0.3F, 0.0F, 0.0F}));
    // Each rune is a stroke or two: a bar with a hook or a chevron.
    b.Prism(Rect(-0.007F, -0.028F, 0.007F, 0.028F), 0.008F, 0.013F, red, red);
    // Builds on the rune's own frame. The side of the hook changes with every second rune and its
    // slant with every third, so neighbours do not look alike.
    auto hook = b.Push(Translate({(i % 2 == 0 ? 0.016F : -0.016F), 0.0F, 0.0F}) * RotateY(i % 3 == 0 ? 45.0F : -45.0F));
    b.Prism(Rect(-0.006F, -0.02F, 0.006F, 0.02F), 0.008F, 0.013F, red, red);
  }
  for (int i = 0; i < 4; ++i) {
    const float a = (static_cast<float>(i) + 0.5F) / 4.0F * kTau;
    const V3 c(0.37F * std::cos(a), 0.016F, 0.37F * std::sin(a));
    // The tangent of the circle, so the bones lie along the ring. It is level and never zero, as
    // Bone needs.
    const V3 t(-std::sin(a), 0.0F, std::cos(a));
    Bone(b, c - t * 0.045F, c + t * 0.045F, 0.007F, Rgb(0xB8AE98), 5);
  }
  return b.Take();
}

// The heroes' home: a warm golden circle with stairs and an arrow.
Mesh StartSpot() {
  MeshBuilder b;
  const C4 gold = Rgb(0xF0B848);
  const C4 deep = Rgb(0x7A5020);
  b.Disc({0.0F, 0.008F, 0.0F}, 0.0F, 0.34F, Rgb(0xA07030), deep, 32);
  // Starts at 0.33, inside the disc's edge at 0.34, and lies 0.002 higher, so the golden rim
  // covers the join.
  b.Disc({0.0F, 0.01F, 0.0F}, 0.33F, 0.4F, gold, Shade(gold, 0.8F), 32);
  const C4 glyph = Rgb(0xFFDC78);
  const V2 head[] = {{0.0F, 0.27F}, {-0.13F, 0.1F}, {0.13F, 0.1F}};
  b.Prism(head, 0.01F, 0.015F, glyph, glyph);
  // The arrow's shaft ends at 0.11, a little inside the head's base at 0.1, so the two read as one
  // shape pointing to +z.
  b.Prism(Rect(-0.045F, 0.0F, 0.045F, 0.11F), 0.01F, 0.015F, glyph, glyph);
  for (int i = 0; i < 3; ++i) {
    // The steps widen away from the arrow, with half widths of 0.08, 0.125 and 0.17, and grow
    // darker, which makes the flat bars look like stairs.
    const float half = 0.08F + 0.045F * static_cast<float>(i);
    const float z = -0.05F - 0.055F * static_cast<float>(i);
    b.Prism(Rect(-half, z - 0.03F, half, z), 0.01F, 0.015F, Shade(glyph, 0.95F - 0.08F * static_cast<float>(i)), glyph);
  }
  return b.Take();
}

// ---- traps -------------------------------------------------------------------------

Mesh TrapPikes(bool low) {
  MeshBuilder b;
  const C4 iron = Rgb(0x3A3836);
  const C4 steel = Rgb(0xB8C0C8);
  b.Box({-0.36F, -0.002F, -0.36F}, {0.36F, 0.003F, 0.36F}, Rgb(0x0E0C0A));
  // The cell count sets both the grid and the pikes: 16 pikes in cells of 0.18, or 9 in cells of
  // 0.24 for the low version.
  const int cells = low ? 3 : 4;
  const float step = 0.72F / static_cast<float>(cells);
  for (int i = 0; i <= cells; ++i) {
    const float c = -0.36F + step * static_cast<float>(i);
    // The low version keeps only the outermost bars, so the pit still has a frame at little cost.
    if (low && i != 0 && i != cells) continue;
    b.Box({c - 0.012F, 0.0F, -0.372F}, {c + 0.012F, 0.014F, 0.372F}, iron, Shade(iron, 1.3F));
    b.Box({-0.372F, 0.0F, c - 0.012F}, {0.372F, 0.014F, c + 0.012F}, iron, Shade(iron, 1.3F));
  }
  Random rnd(0x91CEU);
  for (int j = 0; j < cells; ++j) {
    for (int i = 0; i < cells; ++i) {
      const float x = -0.36F + step * (static_cast<float>(i) + 0.5F);
      const float z = -0.36F + step * (static_cast<float>(j) + 0.5F);
      const float tall = 0.17F + rnd.Range(0.0F, 0.03F);
      const std::size_t m = b.Mark();
      b.Cone({x, 0.003F, z}, {x, tall, z}, 0.024F, steel, low ? 4 : 6);
      // Darkens the foot to 0.55 and brightens the tip to 1.15, so the pikes seem to rise out of a
      // dark pit. Dividing by tall makes each one reach full brightness whatever its height.
      b.Recolor(m, [&](const Vertex& v) { return Shade(steel, 0.55F + 0.6F * v.position.y / tall); });
    }
  }
  return b.Take();
}

// The web: a shallow hammock slung between four corner posts. The hub (knot,
// posts and edge lines) is the trap's model; 8 radial threads and 8 sectors of
// ring threads are separate strands that burn away one by one.
constexpr float kPost = 0.42F;
// The height the web hangs from; WebPoint ties the corner threads 0.01 below it.
constexpr float kPostTop = 0.35F;
constexpr float kKnotY = 0.2F;

// Gives a point on the web, radial 0 to 7 in steps of 45 degrees and f from 0 at the knot to 1 at
// the rim. The frame, the strands and the fire are all placed with it, so they stay joined when
// the web's shape changes.
V3 WebPoint(int radial, float f) {
  // Wraps any number into 0 to 7, including negative ones: 9 becomes 1 and -1 becomes 7. Callers
  // can therefore step past the last radial.
  const int k = ((radial % 8) + 8) % 8;
  const float a = static_cast<float>(k) * kPi * 0.25F;
  const bool diagonal = k % 2 == 1;
  // Odd radials run to a corner post, which is farther away by the square root of 2: 0.594 along
  // the diagonal is 0.42 in both x and z.
  const float reach = diagonal ? kPost * std::sqrt(2.0F) : kPost;
  const float rim = diagonal ? kPostTop - 0.01F : 0.285F;
  // The power of 1.5 keeps the web flat near the knot and steeper outside, like a hammock. Halfway
  // to a corner the height is about 0.25, where a straight line would give 0.27.
  const float y = kKnotY + (rim - kKnotY) * std::pow(f, 1.5F);
  return {reach * f * std::cos(a), y, reach * f * std::sin(a)};
}

const C4 kSilk = Rgb(0xE8E8EE);

Mesh TrapWeb(bool low) {
  MeshBuilder b;
  const C4 post = Rgb(0x5A4A3A);
  for (int i = 0; i < 4; ++i) {
    const float x = i % 2 == 0 ? -kPost : kPost;
    const float z = i < 2 ? -kPost : kPost;
    b.Cylinder({x, 0.0F, z}, {x, kPostTop, z}, 0.022F, 0.016F, post, low ? 5 : 7);
    if (!low) b.Sphere({x, kPostTop, z}, 0.02F, kSilk, 6, 4);  // silk wound round the top
  }
  // Edge lines between the posts, sagging in the middle where the radials tie on.
  for (int i = 0; i < 4; ++i) {
    // The corners have odd numbers and the middle of each side the even one between. For i = 3
    // these are 7, 9 and 8, which WebPoint wraps to 7, 1 and 0.
    const int c0 = 2 * i + 1;
    const int c1 = 2 * i + 3;
    const V3 a = WebPoint(c0, 1.0F);
    const V3 c = WebPoint(c1, 1.0F);
    const V3 mid = WebPoint(2 * i + 2, 1.0F);
    // The points between post and middle hang 0.01 lower than a straight line, so the lines sag.
    const V3 path[] = {a, (a + mid) * 0.5F + V3(0, -0.01F, 0), mid, (mid + c) * 0.5F + V3(0, -0.01F, 0), c};
    const float radius[] = {0.009F};
    b.Tube(path, radius, kSilk, low ? 3 : 4);
  }
  b.Ellipsoid({0.0F, kKnotY, 0.0F}, {0.04F, 0.016F, 0.04F}, kSilk, low ? 8 : 12, low ? 4 : 6);
  return b.Take();
}

Mesh WebStrand(int index) {
  MeshBuilder b;
  // The index counts from 1: 1 to 8 are radial threads, 9 to 16 the sectors of ring thread between
  // one radial and the next.
  const int n = index - 1;
  if (n < 8) {
    std::vector<V3> path;
    // Begins at 4% of the way out, which is still inside the knot, so the thread's inner end is
    // hidden.
    for (int i = 0; i <= 5; ++i) path.push_back(WebPoint(n, 0.04F + 0.96F * static_cast<float>(i) / 5.0F));
    const float radius[] = {0.011F};
    b.Tube(path, radius, kSilk, 4);
  } else {
    const int k = n - 8;
    // One ring strand is three threads across the same sector, at 30, 55 and 80% of the way out,
    // and they burn away together.
    for (const float f : {0.3F, 0.55F, 0.8F}) {
      const V3 a = WebPoint(k, f);
      const V3 c = WebPoint(k + 1, f);
      // Pulls the thread's middle 6% towards the centre and 0.012 down, so that it hangs between
      // its two radials.
      const V3 mid = (a + c) * 0.5F * V3(0.94F, 1.0F, 0.94F) - V3(0.0F, 0.012F, 0.0F);
      const V3 path[] = {a, mid, c};
      const float radius[] = {0.0085F};
      b.Tube(path, radius, Shade(kSilk, 0.95F), 4);
    }
  }
  return b.Take();
}

Mesh WebFire() {
  MeshBuilder b;
  struct Spot {
    int radial;
    float f;
    float height;
  };
  // The spots are spread by hand over different radials and distances, starting with the tallest
  // flame on the knot.
  for (const Spot s : {Spot{0, 0.0F, 0.28F}, Spot{1, 0.5F, 0.22F}, Spot{3, 0.7F, 0.2F}, Spot{4, 0.45F, 0.24F},
                       Spot{6, 0.6F, 0.21F}, Spot{7, 0.82F, 0.17F}, Spot{2, 0.35F, 0.2F}, Spot{5, 0.85F, 0.16F},
                       Spot{0, 0.7F, 0.19F}, Spot{5, 0.3F, 0.22F}, Spot{2, 0.9F, 0.15F}}) {
    const V3 p = WebPoint(s.radial, s.f);
    // The base lies 0.01 below the silk so that the flame seems to come out of it. Both flames at
    // a spot fade to nearly nothing at the tip, and the smaller one is moved aside to break the
    // outline.
    Flame(b, p - V3(0, 0.01F, 0), s.height, s.height * 0.3F, 7, 0.15F);
    Flame(b, p + V3(0.02F, -0.01F, 0.015F), s.height * 0.6F, s.height * 0.2F, 5, 0.1F);
  }
  return b.Take();
}

Mesh TrapPoison(bool low) {
  MeshBuilder b;
  const C4 plate = Rgb(0x4A4036);
  const C4 bronze = Rgb(0x8A6A3A);
  const C4 venom = Rgb(0x58F040);
  b.Box({-0.36F, 0.0F, -0.36F}, {0.36F, 0.02F, 0.36F}, Shade(plate, 0.8F), plate);
  const int holes = low ? 3 : 4;
  for (int j = 0; j < holes; ++j) {
    for (int i = 0; i < holes; ++i) {
      // Spreads the holes evenly from -0.24 to 0.24: 0.16 apart for four, 0.24 for three. There
      // must be at least two per row, as the step divides by holes - 1.
      const float x = -0.24F + 0.48F * static_cast<float>(i) / static_cast<float>(holes - 1);
      const float z = -0.24F + 0.48F * static_cast<float>(j) / static_cast<float>(holes - 1);
      // Lies 0.0005 above the plate's top at 0.02, so the dark holes are not hidden by it.
      b.Disc({x, 0.0205F, z}, 0.0F, 0.022F, Rgb(0x0A140A), Rgb(0x203A18), low ? 6 : 10);
    }
  }
  // Dart tubes round the edge, mouths inwards, tipped with venom.
  const int perSide = low ? 1 : 2;
  for (int side = 0; side < 4; ++side) {
    // The tubes are modelled once for the -z edge, pointing to the centre, and turned by 90
    // degrees for each of the other sides.
    auto g = b.Push(RotateY(90.0F * static_cast<float>(side)));
    for (int i = 0; i < perSide; ++i) {
      const float x = perSide == 1 ? 0.0F : (i == 0 ? -0.15F : 0.15F);
      const V3 back(x, 0.04F, -0.35F);
      const V3 mouth(x, 0.04F, -0.28F);
      b.Cylinder(back, mouth, 0.017F, 0.015F, bronze, low ? 6 : 8);
      b.BoxAt({x, 0.03F, -0.32F}, {0.03F, 0.02F, 0.03F}, Shade(bronze, 0.7F));
      // The drop of venom sits just beyond the mouth, so it shows from inside the tile.
      b.Sphere(mouth + V3(0, 0, 0.004F), 0.011F, venom, 6, 4);
    }
  }
  return b.Take();
}

Mesh TrapPortal(bool low) {
  MeshBuilder b;
  const int sectors = low ? 16 : 32;
  const int rings = low ? 3 : 6;
  const C4 purple = Rgb(0x7A2AD0);
  const C4 cyan = Rgb(0x3AE0F0);
  const float radius = 0.34F;
  // A polar grid whose colours swirl from the bright centre outwards.
  const auto first = static_cast<std::uint32_t>(b.Mark());
  for (int j = 0; j <= rings; ++j) {
    const float f = static_cast<float>(j) / static_cast<float>(rings);
    // The first and last column lie at the same place, which closes the circle. The swirl repeats
    // three times round, a whole number, so their colours match as well.
    for (int i = 0; i <= sectors; ++i) {
      const float a = static_cast<float>(i) / static_cast<float>(sectors) * kTau;
      const float swirl = 0.5F + 0.5F * std::sin(a * 3.0F + f * 7.0F);
      C4 c = Mix(purple, cyan, swirl);
      // Near the centre the swirl is washed out to near white; from 45% of the radius outwards its
      // own colours show in full.
      c = Mix(Rgb(0xF0F8FF), c, Smooth(0.0F, 0.45F, f));
      c = Shade(c, 1.0F - 0.45F * f * f);
      // The surface dips from 0.02 at the edge to 0.012 in the middle, a shallow bowl.
      b.Add({radius * f * std::cos(a), 0.02F - 0.008F * (1.0F - f), radius * f * std::sin(a)}, {0, 1, 0}, c);
    }
  }
  const auto row = static_cast<std::uint32_t>(sectors + 1);
  for (int j = 0; j < rings; ++j) {
    for (int i = 0; i < sectors; ++i) {
      // Finds a vertex by ring and sector, counted from the first one of this grid. In the low
      // version a row has 17 vertices, so ring 1, sector 2 is first + 19, and its quad joins 19,
      // 20, 37 and 36.
      const std::uint32_t a = first + static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
      b.Quad(a, a + 1, a + row + 1, a + row);
    }
  }
  const int stones = low ? 8 : 12;
  Random rnd(0x9027U);
  const C4 stone = Rgb(0x6A6660);
  for (int i = 0; i < stones; ++i) {
    const float a = (static_cast<float>(i) + 0.5F) / static_cast<float>(stones) * 360.0F;
    auto g = b.Push(RotateY(-a) * Translate({0.38F, 0.0F, 0.0F}));
    // Half of each stone's share of the circle, less 0.006 for the joint: about 0.093 with 12
    // stones and 0.143 with 8. The ring stays closed at either count.
    const float half = 0.38F * kPi / static_cast<float>(stones) - 0.006F;
    const float top = rnd.Range(0.034F, 0.05F);
    b.Box({-0.045F, 0.0F, -half}, {0.045F, top, half}, Shade(stone, rnd.Range(0.8F, 1.0F)),
          Shade(stone, rnd.Range(1.05F, 1.2F)));
  }
  return b.Take();
}

// ---- pickups ------------------------------------------------------------------------

// A glass flask: round-bellied red for healing, a tall six-sided green bottle for antidote.
Mesh Flask(bool antidote, bool low) {
  // Both bottles share neck, rim and cork, placed by neck0; only the body's outline, colour and
  // label differ. The antidote keeps six sides at both detail levels, as its shape tells it apart
  // from the potion.
  MeshBuilder b;
  const int seg = low ? 8 : 14;
  const C4 liquid = antidote ? Rgb(0x3AC040) : Rgb(0xD81E2A);
  const C4 glass = Rgb(0xD8ECF0);
  std::vector<V2> body;
  if (antidote) {
    body = {{0.0F, 0.0F}, {0.048F, 0.0F}, {0.052F, 0.012F}, {0.05F, 0.1F}, {0.03F, 0.13F}, {0.0F, 0.132F}};
  } else {
    body = {{0.0F, 0.0F},    {0.035F, 0.002F}, {0.06F, 0.025F}, {0.068F, 0.055F},
            {0.06F, 0.088F}, {0.032F, 0.112F}, {0.0F, 0.114F}};
  }
  const std::size_t m = b.Mark();
  b.Lathe(body, antidote ? 6 : seg, liquid);
  // A painted highlight: brighter towards the upper left, dark low down.
  b.Recolor(m, [&](const Vertex& v) {
    // The strength of the highlight depends on how far a normal turns towards one set direction.
    // Facing it, the shade reaches 1.7; facing away it stays at 0.7. The eighth power keeps the
    // brightest spot small.
    const float key = glm::dot(v.normal, glm::normalize(V3(-0.5F, 0.7F, -0.5F)));
    return Shade(liquid, 0.7F + 0.5F * std::max(key, 0.0F) + 0.5F * std::pow(std::max(key, 0.0F), 8.0F));
  });
  // The neck starts 0.004 or 0.006 below the top of the body, so no gap shows between them.
  const float neck0 = antidote ? 0.128F : 0.108F;
  b.Cylinder({0, neck0, 0}, {0, neck0 + 0.05F, 0}, 0.019F, 0.017F, glass, seg / 2 + 2, false);
  b.Cylinder({0, neck0 + 0.048F, 0}, {0, neck0 + 0.056F, 0}, 0.022F, 0.022F, glass, seg / 2 + 2);
  b.Cylinder({0, neck0 + 0.04F, 0}, {0, neck0 + 0.075F, 0}, 0.016F, 0.018F, Rgb(0x8A5A30), seg / 2 + 2);
  if (antidote) {
    // The bottle's corner radius near the label. Multiplied by 0.87, about the cosine of 30
    // degrees, it gives the distance to the middle of a flat side, where the label must lie.
    const float r = 0.0505F;
    for (int i = 0; i < 2; ++i) {
      const float a = glm::radians(i == 0 ? 270.0F : 90.0F);
      const V3 n(std::cos(a), 0.0F, std::sin(a));
      Decal(b, n * r * 0.87F + V3(0, 0.06F, 0), n, Rect(-0.022F, -0.025F, 0.022F, 0.025F), 0.003F, Rgb(0xF2EEDC));
      // The two bars of the cross sit 0.002 further out than the paper, or they would disappear in
      // it.
      Decal(b, n * r * 0.87F + V3(0, 0.06F, 0) + n * 0.002F, n, Rect(-0.004F, -0.016F, 0.004F, 0.016F), 0.003F,
            Rgb(0x1E8A2A));
      Decal(b, n * r * 0.87F + V3(0, 0.06F, 0) + n * 0.002F, n, Rect(-0.016F, -0.004F, 0.016F, 0.004F), 0.003F,
            Rgb(0x1E8A2A));
    }
  } else if (!low) {
    const std::vector<V2> heart = {{0.0F, -0.018F}, {0.016F, -0.002F}, {0.017F, 0.01F},  {0.009F, 0.015F},
                                   {0.0F, 0.008F},  {-0.009F, 0.015F}, {-0.017F, 0.01F}, {-0.016F, -0.002F}};
    // The heart is pressed on at the belly's widest ring, radius 0.068 at height 0.055. It is on
    // both sides, so one shows from front and back; the low version goes without it.
    for (const float deg : {270.0F, 90.0F}) {
      const float a = glm::radians(deg);
      const V3 n(std::cos(a), 0.0F, std::sin(a));
      Decal(b, n * 0.068F + V3(0, 0.055F, 0), n, heart, 0.003F, Rgb(0xFFD86A));
    }
  }
  b.Ground(0, 0.05F, 0.75F);
  return b.Take();
}

Mesh PickupTorch(bool low) {
  MeshBuilder b;
  const int seg = low ? 5 : 8;
  b.Cylinder({0, 0, 0}, {0, 0.022F, 0}, 0.055F, 0.048F, Rgb(0x5A5650), seg + 2);
  b.Cylinder({0, 0.02F, 0}, {0, 0.16F, 0}, 0.012F, 0.015F, Rgb(0x6A4020), seg);
  b.Cylinder({0, 0.125F, 0}, {0, 0.168F, 0}, 0.02F, 0.022F, Rgb(0x2E1E10), seg);
  // Starts 0.005 below the top of the dark head, so the flame grows out of it.
  Flame(b, {0, 0.163F, 0}, 0.08F, 0.03F, seg);
  if (!low) Flame(b, {0.01F, 0.168F, 0.005F}, 0.05F, 0.017F, 6);
  return b.Take();
}

Mesh PickupScroll(bool low) {
  MeshBuilder b;
  const int seg = low ? 6 : 12;
  auto g = b.Push(RotateY(25.0F));
  const C4 paper = Rgb(0xEAD9AE);
  const float r = 0.034F;
  // The roll lies along x with its axis one radius above the floor, so it just touches the ground.
  b.Cylinder({-0.085F, r, 0}, {0.085F, r, 0}, r, r, paper, seg);
  for (const float s : {-1.0F, 1.0F}) {
    b.Cylinder({s * 0.085F, r, 0}, {s * 0.1F, r, 0}, r * 1.12F, r * 1.12F, Shade(paper, 0.82F), seg);
  }
  // The ribbon is 4% thicker than the paper, enough to lie visibly over it; the wax seal then sits
  // on top at twice the radius.
  b.Cylinder({-0.012F, r, 0}, {0.012F, r, 0}, r * 1.04F, r * 1.04F, Rgb(0xB82028), seg);
  b.Cylinder({0, 2.0F * r - 0.004F, 0.0F}, {0, 2.0F * r + 0.008F, 0.0F}, 0.021F, 0.019F, Rgb(0xC01E24), seg);
  if (!low) b.Sphere({0, 2.0F * r + 0.008F, 0.0F}, 0.008F, Rgb(0xE03A3A), 6, 4);
  b.Ground(0, 0.04F, 0.7F);
  return b.Take();
}

Mesh PickupCoins(bool low) {
  MeshBuilder b;
  Random rnd(0xC014U);
  const int count = low ? 6 : 14;
  const int seg = low ? 8 : 12;
  for (int i = 0; i < count; ++i) {
    const float a = rnd.Range(0.0F, kTau);
    // The first four coins stay within 0.034 of the centre and are stacked 0.01 apart, almost
    // level. The others scatter as far as 0.085, lie lower and tilt by up to 22 degrees, which
    // makes a heap.
    const float r = rnd.Range(0.0F, 0.085F) * (i < 4 ? 0.4F : 1.0F);
    const float y = 0.005F + (i < 4 ? 0.01F * static_cast<float>(i) : rnd.Range(0.0F, 0.012F));
    const float tilt = i < 4 ? rnd.Range(-5.0F, 5.0F) : rnd.Range(-22.0F, 22.0F);
    Coin(b, {r * std::cos(a), y + 0.006F, r * std::sin(a)}, 0.032F, tilt, rnd.Range(0.0F, 180.0F), seg);
  }
  // A short stack beside the heap.
  for (int i = 0; i < (low ? 2 : 4); ++i) {
    // A step of 0.01 is a little less than a coin's thickness of 0.0108, so the stack has no gaps.
    // No random numbers are used, so it looks the same in both versions apart from its height.
    Coin(b, {0.08F, 0.005F + 0.01F * static_cast<float>(i), -0.06F}, 0.03F, 0.0F, 0.0F, seg);
  }
  b.Ground(0, 0.04F, 0.75F);
  return b.Take();
}

// ---- the table -----------------------------------------------------------------

using Entry = build::Entry<Mesh>;

// Pairs each model's name with the function that makes it, so listing names builds no geometry.
// Builders that take a parameter are wrapped in a lambda that fills it in.
std::vector<Entry> MakeEntries() {
  std::vector<Entry> e = {
      {"floor_tile", FloorTile},
      {"wall_piece", WallPiece},
      {"wall_torch", WallTorch},
      {"decor_0", [] { return Decor(0, false); }},
      {"decor_1", [] { return Decor(1, false); }},
      {"decor_0_low", [] { return Decor(0, true); }},
      {"fog_plane", FogPlane},
      {"fog_tile", FogTile},
      {"hero_Warrior", Warrior},
      {"hero_Mage", Mage},
      {"hero_Ranger", Ranger},
      {"hero_Barbarian", Barbarian},
      {"hero_Knight", Knight},
      {"hero_Thief", Thief},
      {"prop_torch_left", [] { return PropTorch(true); }},
      {"prop_torch_right", [] { return PropTorch(false); }},
      {"weapon_Warrior_left", WarriorLeft},
      {"weapon_Warrior_right", WarriorRight},
      {"weapon_Mage_left", Empty},
      {"weapon_Mage_right", MageRight},
      {"weapon_Ranger_left", RangerLeft},
      {"weapon_Ranger_right", RangerRight},
      {"weapon_Barbarian_left", BarbarianLeft},
      {"weapon_Barbarian_right", BarbarianRight},
      {"weapon_Knight_left", KnightLeft},
      {"weapon_Knight_right", KnightRight},
      {"weapon_Thief_left", [] { return ThiefHand(true); }},
      {"weapon_Thief_right", [] { return ThiefHand(false); }},
      {"ghost", [] { return Ghost(false); }},
      {"ghost_awake", [] { return Ghost(true); }},
      {"treasure", Treasure},
      {"treasure_lair", TreasureLair},
      {"start_spot", StartSpot},
      {"trap_web", [] { return TrapWeb(false); }},
      {"trap_web_low", [] { return TrapWeb(true); }},
      {"web_fire", WebFire},
  };
  // Threads and ring pieces come in two shapes, towards a side and towards a corner; the layout
  // turns them into place, so the whole web is four draws however many strands are left.
  e.push_back({"web_strand_radial_0", [] { return WebStrand(1); }});
  e.push_back({"web_strand_radial_1", [] { return WebStrand(2); }});
  // Index 9 is the sector from a side radial to a corner, index 10 the one from that corner to the
  // next side. They mirror each other, so both are needed.
  e.push_back({"web_strand_ring_0", [] { return WebStrand(9); }});
  e.push_back({"web_strand_ring_1", [] { return WebStrand(10); }});
  using Maker = Mesh (*)(bool);
  // For models whose builder takes just the low flag. Each row becomes two entries, the plain name
  // and the name with _low; lambdas that capture nothing convert to the plain function pointer
  // used here.
  const std::pair<const char*, Maker> withLow[] = {
      {"trap_pikes", TrapPikes},
      {"trap_poison", TrapPoison},
      {"trap_portal", TrapPortal},
      {"pickup_potion", [](bool low) { return Flask(false, low); }},
      {"pickup_antidote", [](bool low) { return Flask(true, low); }},
      {"pickup_torch", PickupTorch},
      {"pickup_scroll", PickupScroll},
      {"pickup_coins", PickupCoins},
  };
  for (const auto& [name, maker] : withLow) {
    Maker make = maker;  // clang 14 cannot capture a structured binding
    // The pointer is captured by value, because the array it comes from is gone once this function
    // returns, while the entries live on.
    e.push_back({name, [make] { return make(false); }});
    e.push_back({std::string(name) + "_low", [make] { return make(true); }});
  }
  return e;
}

// Built on the first call and kept for the life of the program; BuildMesh and MeshNames both read
// this one table.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = MakeEntries();
  return entries;
}

}  // namespace
}  // namespace build

std::optional<Mesh> BuildMesh(std::string_view name) { return build::BuildNamed(build::Entries(), name); }

// Gathered once from the same table that BuildMesh searches, so the two cannot disagree.
const std::vector<std::string>& MeshNames() {
  static const std::vector<std::string> names = build::NamesOf(build::Entries());
  return names;
}

}  // namespace cw::art
