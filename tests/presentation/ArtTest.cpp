/*
 * Builds the game's models, textures, materials and particle styles by name and holds each result
 * to rules of geometry, size, colour and look. Most tests walk one of the name lists, so a newly
 * listed name is checked without touching the test, though a new model also needs a row in the
 * placement table. Small helpers measure a mesh or read a pixel, and the tests compare those
 * numbers with fixed limits. Order matters in the texture pack test: pictures are painted before a
 * pack is accepted, so that the two sources can be compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <glm/glm.hpp>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "presentation/Art.h"
#include "presentation/TexturePack.h"

namespace cw::art {
namespace {

// These are name stems: the tests glue them into "hero_", "weapon_..._left", "weapon_..._right"
// and "portrait_" names, so a stem added here needs all four pieces of art to exist.
const char* const kHeroes[] = {"Warrior", "Mage", "Ranger", "Barbarian", "Knight", "Thief"};

// A key ending in '*' matches by prefix, anything else must match whole. "ghost*" thus takes
// "ghost" itself and every longer name, while "treasure" does not take "treasure_lair", which has
// its own row. The empty check keeps back() off an empty key.
bool Matches(const std::string& name, const std::string& key) {
  if (!key.empty() && key.back() == '*') return name.rfind(key.substr(0, key.size() - 1), 0) == 0;
  return name == key;
}

// Starts inside out, low corner far above the high one, so the first point measured sets both
// corners. A box left that way also stands for "no box" in the placement table.
struct Box {
  glm::vec3 lo{1e9F};
  glm::vec3 hi{-1e9F};
};

// Counts every vertex, whether or not a triangle uses it. A mesh without vertices comes back as
// the inside-out box.
Box Measure(const Mesh& mesh) {
  Box b;
  for (const Vertex& v : mesh.vertices) {
    b.lo = glm::min(b.lo, v.position);
    b.hi = glm::max(b.hi, v.position);
  }
  return b;
}

// Closest point on triangle abc to p (after Ericson, Real-Time Collision Detection).
glm::vec3 ClosestOnTriangle(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
  // The corners and edges are ruled out one by one from dot products, and only a point over the
  // face itself reaches the end. Take a at the origin, b at x = 1, c at z = 1 and p at (0.5, 0,
  // -1): d1 = 0.5, d2 = -1, d3 = -0.5, d4 = -1, so vc = -1 and the answer is a + ab * 0.5, the
  // middle of edge ab.
  const glm::vec3 ab = b - a;
  const glm::vec3 ac = c - a;
  const glm::vec3 ap = p - a;
  const float d1 = glm::dot(ab, ap);
  const float d2 = glm::dot(ac, ap);
  // p lies behind a along both edges, so the corner itself is nearest.
  if (d1 <= 0.0F && d2 <= 0.0F) return a;
  const glm::vec3 bp = p - b;
  const float d3 = glm::dot(ab, bp);
  const float d4 = glm::dot(ac, bp);
  if (d3 >= 0.0F && d4 <= d3) return b;
  // vc, vb and va are the unscaled weights of c, b and a; one that is zero or negative puts p on
  // or beyond the edge opposite that corner.
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0F && d1 >= 0.0F && d3 <= 0.0F) return a + ab * (d1 / (d1 - d3));
  const glm::vec3 cp = p - c;
  const float d5 = glm::dot(ab, cp);
  const float d6 = glm::dot(ac, cp);
  if (d6 >= 0.0F && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0F && d2 >= 0.0F && d6 <= 0.0F) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0.0F && (d4 - d3) >= 0.0F && (d5 - d6) >= 0.0F) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // Here p projects into the face. Dividing by the sum turns the weights into shares that add up
  // to 1, and a's share is what the other two leave over.
  const float denom = 1.0F / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

// Measures to the surface, not to the vertices, so a long shaft with vertices only at its ends
// still counts as close to a hand around its middle. A mesh without triangles gives 1e9, which
// fails the callers' limits.
float DistanceTo(const Mesh& mesh, glm::vec3 p) {
  float best = 1e9F;
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const glm::vec3 q =
        ClosestOnTriangle(p, mesh.vertices[mesh.indices[i]].position, mesh.vertices[mesh.indices[i + 1]].position,
                          mesh.vertices[mesh.indices[i + 2]].position);
    best = std::min(best, glm::length(q - p));
  }
  return best;
}

// Where each model must stay (outer) and what it must at least reach
// (reach: the bounds must cover this box), by where its node stands. Floor
// clutter and pickups may sink a little into the floor, as if half buried.
struct Fit {
  // The first row that matches a name decides, so a narrower key must stand before a wider one
  // that would also take it.
  const char* key;
  Box outer;
  // Left as {} it stays inside out, which switches this check off for the row.
  Box reach;
  float clearRadius = 0.0F;  // nothing within this distance of the node in xz (the hero stands there)
};

// Built once and returned by reference, so iterators from separate calls belong to the same vector
// and may be compared.
const std::vector<Fit>& Fits() {
  // Slack for rounding, for models meant to end exactly on a limit, such as the edge of a floor
  // tile.
  constexpr float e = 1e-4F;
  static const std::vector<Fit> fits = {
      {"floor_tile", {{-1 - e, -0.06F, -e}, {e, e, 1 + e}}, {{-1, 0, 0}, {0, 0, 1}}},
      {"wall_piece", {{-1.07F, -e, -0.07F}, {0.07F, 0.5F + e, 0.07F}}, {{-1, 0, -0.05F}, {0, 0.5F, 0.05F}}},
      {"wall_torch", {{-0.1F, -0.15F, -0.1F}, {0.1F, 0.2F, 0.1F}}, {{0, -0.05F, -0.05F}, {0, 0.1F, 0.05F}}},
      {"fog_plane", {{-5 - e, -e, -5 - e}, {5 + e, e, 5 + e}}, {{-5, 0, -5}, {5, 0, 5}}},
      {"fog_tile", {{-0.5F - e, -e, -0.5F - e}, {0.5F + e, e, 0.5F + e}}, {{-0.5F, 0, -0.5F}, {0.5F, 0, 0.5F}}},
      {"decor_*", {{-0.35F, -0.015F, -0.35F}, {0.35F, 0.15F, 0.35F}}, {{0.1F, 0.0F, 0.1F}, {0.2F, 0.03F, 0.2F}}, 0.1F},
      {"hero_*", {{-0.2F, -e, -0.2F}, {0.2F, 0.6F, 0.2F}}, {{-0.13F, 0.01F, 0}, {0.13F, 0.35F, 0}}},
      {"prop_*", {{-0.35F, -0.02F, -0.3F}, {0.35F, 0.7F, 0.4F}}, {}},
      {"weapon_*", {{-0.35F, -0.02F, -0.3F}, {0.35F, 0.7F, 0.4F}}, {}},
      {"ghost*", {{-0.4F, 0.05F, -0.4F}, {0.4F, 0.75F, 0.4F}}, {{0, 0.12F, 0}, {0, 0.6F, 0}}},
      {"treasure", {{-0.75F, -e, 0.25F}, {-0.25F, 0.4F, 0.75F}}, {{-0.62F, 0.01F, 0.42F}, {-0.38F, 0.12F, 0.58F}}},
      {"treasure_lair",
       {{-0.45F, -e, -0.45F}, {0.45F, 0.03F, 0.45F}},
       {{-0.38F, 0.01F, -0.38F}, {0.38F, 0.01F, 0.38F}}},
      {"start_spot", {{-0.45F, -e, -0.45F}, {0.45F, 0.03F, 0.45F}}, {{-0.38F, 0.01F, -0.38F}, {0.38F, 0.01F, 0.38F}}},
      {"trap_pikes*", {{-0.5F, -0.01F, -0.5F}, {0.5F, 0.21F, 0.5F}}, {{-0.3F, 0.01F, -0.3F}, {0.3F, 0.15F, 0.3F}}},
      {"trap_web*", {{-0.5F, -e, -0.5F}, {0.5F, 0.4F, 0.5F}}, {{-0.4F, 0.02F, -0.4F}, {0.4F, 0.34F, 0.4F}}},
      {"web_strand_*", {{-0.5F, 0.1F, -0.5F}, {0.5F, 0.4F, 0.5F}}, {}},
      {"web_fire", {{-0.5F, 0.1F, -0.5F}, {0.5F, 0.6F, 0.5F}}, {{-0.2F, 0.2F, -0.2F}, {0.2F, 0.35F, 0.2F}}},
      {"trap_poison*", {{-0.5F, -e, -0.5F}, {0.5F, 0.1F, 0.5F}}, {{-0.3F, 0.01F, -0.3F}, {0.3F, 0.02F, 0.3F}}},
      {"trap_portal*", {{-0.5F, -e, -0.5F}, {0.5F, 0.05F, 0.5F}}, {{-0.3F, 0.01F, -0.3F}, {0.3F, 0.03F, 0.3F}}},
      {"pickup_*", {{-0.3F, -0.01F, -0.3F}, {0.3F, 0.3F, 0.3F}}, {{0, 0.005F, 0}, {0, 0.04F, 0}}},
  };
  return fits;
}

// Props that are deliberately nothing: the mage's free hand.
bool MayBeEmpty(const std::string& name) { return name == "weapon_Mage_left"; }

TEST(ArtMeshes, EveryMeshIsWellFormedAndSitsWhereItsNodeExpectsIt) {
  for (const std::string& name : MeshNames()) {
    SCOPED_TRACE(name);
    const auto mesh = BuildMesh(name);
    ASSERT_TRUE(mesh.has_value());
    ASSERT_EQ(mesh->indices.size() % 3, 0U);
    EXPECT_LE(mesh->indices.size() / 3, 3000U) << "over the triangle budget";
    // Other tests look vertices up through these indices without a bounds check of their own, so
    // an index out of range has to be caught here.
    for (const std::uint32_t i : mesh->indices) ASSERT_LT(i, mesh->vertices.size());
    for (const Vertex& v : mesh->vertices) {
      ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z));
      // Also fails for a zero or NaN normal, since neither comes within the tolerance of length 1.
      ASSERT_NEAR(glm::length(v.normal), 1.0F, 1e-3F);
      ASSERT_TRUE(glm::all(glm::greaterThanEqual(v.color, glm::vec4(0.0F))) &&
                  glm::all(glm::lessThanEqual(v.color, glm::vec4(1.0F))));
    }
    // The one prop allowed to be empty must have neither vertices nor indices, and it leaves
    // before the placement checks, which need a real box.
    if (MayBeEmpty(name)) {
      EXPECT_TRUE(mesh->vertices.empty() && mesh->indices.empty());
      continue;
    }
    // An empty mesh must stop here: its inside-out box would pass the outer check below, as 1e9 is
    // above any low limit and -1e9 below any high one.
    ASSERT_FALSE(mesh->indices.empty());
    const auto fit = std::find_if(Fits().begin(), Fits().end(), [&](const Fit& f) { return Matches(name, f.key); });
    ASSERT_NE(fit, Fits().end()) << "no placement rule for this mesh";
    const Box b = Measure(*mesh);
    // The outer box must contain the model: no low side below its limit and no high side above it.
    EXPECT_TRUE(glm::all(glm::greaterThanEqual(b.lo, fit->outer.lo)) &&
                glm::all(glm::lessThanEqual(b.hi, fit->outer.hi)))
        << "bounds (" << b.lo.x << ", " << b.lo.y << ", " << b.lo.z << ") .. (" << b.hi.x << ", " << b.hi.y << ", "
        << b.hi.z << ")";
    // Only a reach box the right way round is checked. One of no width counts too: the ghosts'
    // runs from 0 to 0 in x and asks only that the model span the centre line from 0.12 up to 0.6.
    if (fit->reach.lo.x <= fit->reach.hi.x) {
      // The comparisons are the other way round from the outer check, as here the model must
      // contain the box. A hero has to extend to at least 0.13 on both sides and 0.35 up, which
      // catches a model that is too small or out of place.
      EXPECT_TRUE(glm::all(glm::lessThanEqual(b.lo, fit->reach.lo)) &&
                  glm::all(glm::greaterThanEqual(b.hi, fit->reach.hi)))
          << "bounds (" << b.lo.x << ", " << b.lo.y << ", " << b.lo.z << ") .. (" << b.hi.x << ", " << b.hi.y << ", "
          << b.hi.z << ")";
    }
    for (const Vertex& v : mesh->vertices) {
      // Height is left out, so this keeps an upright column around the node free. Rows without a
      // radius have 0, which every vertex meets.
      ASSERT_GE(glm::length(glm::vec2(v.position.x, v.position.z)), fit->clearRadius) << "in the hero's spot";
    }
  }
}

// The renderer tells the faces of a piece turned away from the camera by their winding and skips them; a
// triangle wound against its normals would vanish where it should show. The world is left-handed (x right,
// y up, z away from the viewer), so counter-clockwise seen from outside makes the cross of the first two
// edges point inwards.
TEST(ArtMeshes, EveryTriangleWindsCounterClockwiseSeenFromWhereItsNormalsFace) {
  for (const std::string& name : MeshNames()) {
    SCOPED_TRACE(name);
    const auto mesh = BuildMesh(name);
    ASSERT_TRUE(mesh.has_value());
    int against = 0;
    for (std::size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
      const Vertex& a = mesh->vertices[mesh->indices[i]];
      const Vertex& b = mesh->vertices[mesh->indices[i + 1]];
      const Vertex& c = mesh->vertices[mesh->indices[i + 2]];
      // For a floor triangle with a at the origin, b at x = 1, c at z = 1 and normals pointing up,
      // the cross product is (0, -1, 0) and its dot with the summed normals is -3: negative, hence
      // wound correctly.
      const glm::vec3 cross = glm::cross(b.position - a.position, c.position - a.position);
      if (glm::length(cross) < 1e-9F) continue;  // no area, nothing drawn
      // Zero counts as wrong too, since normals that cancel out or lie in the triangle's plane do
      // not say which side is the front.
      if (glm::dot(cross, a.normal + b.normal + c.normal) >= 0.0F) ++against;
    }
    EXPECT_EQ(against, 0) << "triangles wound against their normals";
  }
}

TEST(ArtMeshes, CheaperVariantsAreCheaper) {
  for (const std::string& name : MeshNames()) {
    // The length test comes first because size() - 4 would wrap round to a huge number for a
    // shorter name.
    if (name.size() < 4 || name.substr(name.size() - 4) != "_low") continue;
    SCOPED_TRACE(name);
    const std::string full = name.substr(0, name.size() - 4);
    const auto low = BuildMesh(name);
    const auto high = BuildMesh(full);
    // A cheaper variant must have a full model under the same name without "_low".
    ASSERT_TRUE(high.has_value());
    EXPECT_LT(low->indices.size(), high->indices.size());
  }
}

TEST(ArtMeshes, HeldPropsSitInTheHeroesHands) {
  // The grip points mirror each other in x and serve twice, for the props and for the heroes' own
  // hands. With both surfaces within 0.025 of the same point, a prop is less than 0.05 from the
  // hand that holds it.
  const glm::vec3 left(-0.13F, 0.2F, 0.035F);
  const glm::vec3 right(0.13F, 0.2F, 0.035F);
  std::vector<std::string> props = {"prop_torch_left", "prop_torch_right"};
  for (const char* hero : kHeroes) {
    props.push_back(std::string("weapon_") + hero + "_left");
    props.push_back(std::string("weapon_") + hero + "_right");
  }
  for (const std::string& name : props) {
    SCOPED_TRACE(name);
    const auto mesh = BuildMesh(name);
    ASSERT_TRUE(mesh.has_value());
    if (MayBeEmpty(name)) continue;
    const glm::vec3 hand = name.find("_left") != std::string::npos ? left : right;
    EXPECT_LT(DistanceTo(*mesh, hand), 0.025F) << "not held in its hand";
  }
  // The hands themselves are where the props expect them.
  for (const char* hero : kHeroes) {
    const auto mesh = BuildMesh(std::string("hero_") + hero);
    for (const glm::vec3 hand : {left, right}) {
      EXPECT_LT(DistanceTo(*mesh, hand), 0.025F) << hero;
    }
  }
}

TEST(ArtMeshes, EachHeroLooksDifferent) {
  struct Summary {
    Box box;
    glm::vec4 colour{0.0F};
  };
  std::vector<Summary> all;
  for (const char* hero : kHeroes) {
    const auto mesh = BuildMesh(std::string("hero_") + hero);
    ASSERT_TRUE(mesh.has_value());
    // Each hero is reduced to its bounds and the plain average of its vertex colours. The average
    // counts vertices, not area, so a finely divided part weighs more than a large flat one.
    Summary s{Measure(*mesh)};
    for (const Vertex& v : mesh->vertices) s.colour += v.color;
    s.colour /= static_cast<float>(mesh->vertices.size());
    all.push_back(s);
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      // The larger shift of the two corners, so heroes that differ only in height or only in width
      // still count as different in shape.
      const float shape =
          std::max(glm::length(all[i].box.lo - all[j].box.lo), glm::length(all[i].box.hi - all[j].box.hi));
      const float colour = glm::length(glm::vec3(all[i].colour - all[j].colour));
      // Both must differ: a recoloured copy of a hero fails on shape, and a reshaped one in the
      // same colours fails on colour.
      EXPECT_TRUE(shape > 0.01F && colour > 0.08F) << kHeroes[i] << " vs " << kHeroes[j];
    }
  }
}

// ---- textures ---------------------------------------------------------------------

int SizeFor(const std::string& name) {
  // Whole names are tested before prefixes: "fog" is 256 wide, while "fog_tile_5" falls through to
  // the next test and is 64.
  if (name == "fog" || name == "menu_backdrop") return 256;
  if (name.find("_low") != std::string::npos || name.rfind("icon_", 0) == 0 || name.rfind("ui_", 0) == 0 ||
      name.rfind("fog_tile_", 0) == 0) {
    return 64;
  }
  return 128;
}

TEST(ArtTextures, EveryTextureHasItsSizeAndAPicture) {
  for (const std::string& name : TextureNames()) {
    SCOPED_TRACE(name);
    const auto image = BuildTexture(name);
    ASSERT_TRUE(image.has_value());
    // Only the width is fixed. The height must just be positive and agree with the byte count, at
    // four bytes a pixel.
    EXPECT_EQ(image->width, SizeFor(name));
    ASSERT_GT(image->height, 0);
    ASSERT_EQ(image->rgba.size(), static_cast<std::size_t>(image->width * image->height * 4));
    bool varied = false;
    // Compares each byte with the same channel of the first pixel, stopping at the first
    // difference: byte 6, the second pixel's blue, is held against byte 2.
    for (std::size_t i = 4; i < image->rgba.size() && !varied; ++i) varied = image->rgba[i] != image->rgba[i % 4];
    EXPECT_TRUE(varied) << "one flat colour";
  }
}

// Pixels lie row by row, four channels each, with alpha as channel 3. In a picture 128 wide, the
// alpha at x = 2, y = 1 is byte (128 + 2) * 4 + 3 = 523. Nothing checks the range, so callers must
// stay inside the picture. The float result lets callers subtract without wrapping.
float Channel(const Image& im, int x, int y, int c) {
  return static_cast<float>(im.rgba[static_cast<std::size_t>((y * im.width + x) * 4 + c)]);
}

// How much the picture jumps from its last column (row) to its first, against
// the biggest jump between neighbours inside it: a tiling picture stays below 1.
float SeamRatio(const Image& im, bool acrossX) {
  const int n = acrossX ? im.width : im.height;
  const int m = acrossX ? im.height : im.width;
  // Swaps the coordinates for the vertical case, so the code below handles columns and rows alike.
  auto at = [&](int i, int j, int c) { return acrossX ? Channel(im, i, j, c) : Channel(im, j, i, c); };
  auto jump = [&](int i0, int i1) {
    float sum = 0.0F;
    for (int j = 0; j < m; ++j) {
      for (int c = 0; c < 4; ++c) sum += std::abs(at(i1, j, c) - at(i0, j, c));
    }
    return sum / static_cast<float>(m);
  };
  float inside = 0.0F;
  for (int i = 0; i + 1 < n; ++i) inside = std::max(inside, jump(i, i + 1));
  // The added 0.5 avoids dividing by zero for a flat picture. If the biggest jump inside is 7.5, a
  // seam of 6 gives 0.75 and passes, while a seam of 10 gives 1.25 and fails.
  return jump(n - 1, 0) / (inside + 0.5F);
}

TEST(ArtTextures, BoardSurfacesTileWithoutSeams) {
  for (const std::string& name : TextureNames()) {
    const bool floor = name.rfind("floor_", 0) == 0 || name == "fog";
    // Walls need to repeat only sideways, so their top and bottom rows are not compared; floors
    // and fog must repeat both ways.
    const bool wall = name.rfind("wall", 0) == 0;
    if (!floor && !wall) continue;
    SCOPED_TRACE(name);
    const auto image = BuildTexture(name);
    EXPECT_LT(SeamRatio(*image, true), 1.0F);
    if (floor) {
      EXPECT_LT(SeamRatio(*image, false), 1.0F);
    }
  }
}

TEST(ArtTextures, FogAlphaStaysSoft) {
  const auto fog = BuildTexture("fog");
  int lo = 255;
  int hi = 0;
  for (std::size_t i = 3; i < fog->rgba.size(); i += 4) {
    lo = std::min<int>(lo, fog->rgba[i]);
    hi = std::max<int>(hi, fog->rgba[i]);
  }
  EXPECT_GE(lo, 60);
  EXPECT_LE(hi, 195);
  // An even alpha of 128 would meet both limits above, so this asks for visible variation as well.
  EXPECT_GT(hi - lo, 60);
}

// A lit corridor leaving one tile must meet its neighbour's at the shared edge:
// same width, same brightness. A picture without that side is dark there.
TEST(ArtTextures, LitPathsJoinAtTheSharedEdges) {
  std::vector<std::string> lit;
  for (const std::string& name : TextureNames()) {
    if (name.rfind("lit_", 0) == 0 && name != "lit_full") lit.push_back(name);
  }
  // Pins the count, as the loops below would pass without checking anything if the list came back
  // empty.
  ASSERT_EQ(lit.size(), 19U);
  // The capital letters after "lit_" name the sides where the corridor leaves the tile; the search
  // starts at 4 to skip that prefix.
  auto has = [](const std::string& name, char side) { return name.find(side, 4) != std::string::npos; };
  struct Edge {
    char side;
    char facing;
  };
  std::vector<Image> images;
  // Painted once up front, because the loops below visit 2 * 19 * 19 = 722 pairs.
  for (const std::string& name : lit) images.push_back(*BuildTexture(name));
  for (const Edge e : {Edge{'R', 'L'}, Edge{'B', 'T'}}) {
    for (std::size_t a = 0; a < lit.size(); ++a) {
      for (std::size_t b = 0; b < lit.size(); ++b) {
        // Only pairs that agree are compared, both open or both closed at the shared edge. An open
        // side against a closed one is meant to differ. A picture is also paired with itself.
        if (has(lit[a], e.side) != has(lit[b], e.facing)) continue;
        const Image& ia = images[a];
        const Image& ib = images[b];
        const int n = ia.width;
        int worst = 0;
        for (int i = 0; i < n; ++i) {
          for (int c = 0; c < 4; ++c) {
            // a's right (bottom) edge against b's left (top) edge.
            const float va = e.side == 'R' ? Channel(ia, n - 1, i, c) : Channel(ia, i, n - 1, c);
            const float vb = e.side == 'R' ? Channel(ib, 0, i, c) : Channel(ib, i, 0, c);
            worst = std::max(worst, static_cast<int>(std::abs(va - vb)));
          }
        }
        // One step out of 255 is allowed per channel, for rounding.
        EXPECT_LE(worst, 1) << lit[a] << " | " << lit[b];
      }
    }
  }
  // Matching edges alone would also pass if every edge were dark, so this ties the brightness at
  // the middle of each side to the letters in the name.
  for (const std::string& name : lit) {
    const auto im = BuildTexture(name);
    const int n = im->width;
    const int mid = n / 2;
    const struct {
      char side;
      int x, y;
    } edges[] = {{'L', 0, mid}, {'R', n - 1, mid}, {'T', mid, 0}, {'B', mid, n - 1}};
    for (const auto& e : edges) {
      const float alpha = Channel(*im, e.x, e.y, 3);
      if (has(name, e.side)) {
        EXPECT_GT(alpha, 90.0F) << name << " " << e.side;
      } else {
        EXPECT_LT(alpha, 3.0F) << name << " " << e.side;
      }
    }
  }
}

TEST(ArtTextures, MoveAndDangerTargetsDifferInShapeNotOnlyColour) {
  const auto green = BuildTexture("tile_highlight_green");
  const auto red = BuildTexture("tile_highlight_red");
  ASSERT_EQ(green->width, red->width);
  const int n = green->width;
  int flipped = 0;
  int shape = 0;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      // Holds each pixel against its mirror image across the horizontal middle. A shape that looks
      // the same upside down scores 0, while an arrow scores high.
      if (std::abs(Channel(*green, x, y, 3) - Channel(*green, x, n - 1 - y, 3)) > 64.0F) ++flipped;
      if (std::abs(Channel(*green, x, y, 3) - Channel(*red, x, y, 3)) > 64.0F) ++shape;
    }
  }
  // A twentieth of the picture: at 128 by 128 that is 819 pixels, too many to come from soft edges
  // alone.
  EXPECT_GT(flipped, n * n / 20) << "the arrow must point one way";
  EXPECT_GT(shape, n * n / 20);
  // And it points up: its widest row (the arrow's barbs) is in the upper half.
  int widestRow = 0;
  int widest = 0;
  // Leaves out an outer band, so that anything drawn along the border cannot be taken for the
  // widest row. At 128 pixels this covers rows 15 to 111 and columns 19 to 107.
  for (int y = n * 12 / 100; y < n * 88 / 100; ++y) {
    int width = 0;
    for (int x = n * 15 / 100; x < n * 85 / 100; ++x) width += Channel(*green, x, y, 3) > 128.0F ? 1 : 0;
    // Strictly greater, so of equally wide rows the topmost is kept.
    if (width > widest) {
      widest = width;
      widestRow = y;
    }
  }
  EXPECT_LT(widestRow, n / 2);
}

// ---- looks -----------------------------------------------------------------------------

// A player who cannot tell red from green, or blue from yellow, still tells a step from a danger:
// the two targets stay far apart in lightness under each of the three common colour-vision
// deficiencies (the full-severity simulations of Machado, Oliveira and Fernandes, 2009).
TEST(ArtTextures, MoveAndDangerTargetsStayApartForColourBlindPlayers) {
  using Matrix = std::array<std::array<float, 3>, 3>;
  // Each row of a matrix makes one seen channel out of red, green and blue. The identity comes
  // first, so ordinary sight meets the same limit.
  const std::pair<const char*, Matrix> visions[] = {
      {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
      {"protanopia",
       {{{0.152286F, 1.052583F, -0.204868F}, {0.114503F, 0.786281F, 0.099216F}, {-0.003882F, -0.048116F, 1.051998F}}}},
      {"deuteranopia",
       {{{0.367322F, 0.860646F, -0.227968F}, {0.280085F, 0.672501F, 0.047413F}, {-0.011820F, 0.042940F, 0.968881F}}}},
      {"tritanopia",
       {{{1.255528F, -0.076749F, -0.178779F}, {-0.078411F, 0.930809F, 0.147602F}, {0.004733F, 0.691367F, 0.303900F}}}},
  };
  // Undoes the sRGB curve, since mixing channels and averaging pixels are only right in linear
  // light. A stored 128 becomes about 0.216, not 0.5.
  const auto linear = [](float c) {
    c /= 255.0F;
    return c <= 0.04045F ? c / 12.92F : std::pow((c + 0.055F) / 1.055F, 2.4F);
  };
  // The lightness (CIE L*) of what the target's drawn pixels average to, as seen.
  const auto lightness = [&](const std::string& name, const Matrix& m) {
    const auto im = BuildTexture(name);
    glm::vec3 sum(0.0F);
    float weight = 0.0F;
    for (int y = 0; y < im->height; ++y) {
      for (int x = 0; x < im->width; ++x) {
        const float a = Channel(*im, x, y, 3) / 255.0F;
        // Pixels less than half opaque are left out, and the rest count by their alpha, so a faint
        // glow does not sway the average.
        if (a < 0.5F) continue;
        const glm::vec3 rgb(linear(Channel(*im, x, y, 0)), linear(Channel(*im, x, y, 1)),
                            linear(Channel(*im, x, y, 2)));
        glm::vec3 seen;
        // The clamp is needed because the matrices can leave the range: pure blue under protanopia
        // gives a red of -0.205, and pure green gives 1.053.
        for (int i = 0; i < 3; ++i)
          seen[i] = std::clamp(m[i][0] * rgb.r + m[i][1] * rgb.g + m[i][2] * rgb.b, 0.0F, 1.0F);
        sum += seen * a;
        weight += a;
      }
    }
    const glm::vec3 mean = sum / weight;
    const float luminance = 0.2126F * mean.r + 0.7152F * mean.g + 0.0722F * mean.b;
    // White has luminance 1 and gives 116 - 16 = 100. Very dark colours use the straight part of
    // the curve, where the cube root no longer holds.
    return luminance > 0.008856F ? 116.0F * std::cbrt(luminance) - 16.0F : 903.3F * luminance;
  };
  for (const auto& [vision, m] : visions) {
    const float green = lightness("tile_highlight_green", m);
    const float red = lightness("tile_highlight_red", m);
    // Compares lightness alone, the cue that remains when hues run together; 20 is a fifth of the
    // way from black to white.
    EXPECT_GT(std::abs(green - red), 20.0F) << vision << ": a step " << green << ", a danger " << red;
  }
}

// The pack the build paints gives back every texture byte for byte; a cut or foreign pack is
// refused with its reason, and the textures are then painted as before.
TEST(ArtTextures, ThePaintedPackServesTheSameBytesAndABrokenOneIsRefused) {
  const std::string path = ::testing::TempDir() + "/textures.pack";
  std::string error;
  ASSERT_TRUE(WriteTexturePack(path, error)) << error;
  std::string bytes;
  {
    std::ifstream file(path, std::ios::binary);
    bytes.assign((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  // The stream is a temporary that closes at the end of its statement, so the file is complete
  // before its path is handed on.
  const auto write = [&](const std::string& name, const std::string& content) {
    std::ofstream(::testing::TempDir() + "/" + name, std::ios::binary) << content;
    return ::testing::TempDir() + "/" + name;
  };
  struct Case {
    std::string file;
    const char* reason;
  };
  // Each case fails for its own reason. The second starts like a pack and is refused over its
  // textures rather than its format; its zero bytes are built with a count because a plain literal
  // would end at the first one.
  const Case refused[] = {
      {write("cut.pack", bytes.substr(0, bytes.size() / 2)), "cut short"},
      {write("other.pack", "CWTXPK01" + std::string(4, '\0')), "other textures"},
      {write("junk.pack", "not a pack at all"), "not a texture pack"},
      {::testing::TempDir() + "/missing.pack", "no texture pack"},
  };
  for (const Case& c : refused) {
    std::string why;
    EXPECT_FALSE(UseTexturePack(c.file, why)) << c.file;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  // Taken after the refusals and before the good pack is accepted: this shows that painting still
  // works after a refused pack, and keeps the comparison below from setting the pack against
  // itself.
  std::vector<Image> painted;
  for (const char* name : {"fog_tile_5", "tile_highlight_start", "ui_button"}) painted.push_back(*BuildTexture(name));
  std::string why;
  ASSERT_TRUE(UseTexturePack(path, why)) << why;
  int i = 0;
  // The names must stay in the same order as in the loop above, since i pairs each one with its
  // painted copy.
  for (const char* name : {"fog_tile_5", "tile_highlight_start", "ui_button"}) {
    const auto served = BuildTexture(name);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->width, painted[i].width) << name;
    EXPECT_TRUE(served->rgba == painted[i].rgba) << name;
    ++i;
  }
}

TEST(ArtLooks, MaterialsNameRealTexturesAndTrapFloorsPassForPlainOnes) {
  for (const std::string& name : MaterialNames()) {
    SCOPED_TRACE(name);
    const auto m = FindMaterial(name);
    ASSERT_TRUE(m.has_value());
    if (!m->texture.empty()) {
      EXPECT_TRUE(BuildTexture(m->texture).has_value());
    }
    // A tint with no alpha would make the material invisible.
    EXPECT_GT(m->tint.a, 0.0F);
  }
  for (const std::string quality : {"", "_low"}) {
    // A trapped floor must match the plain one in texture, tint and blend, or players could spot
    // the trap by its tile. Both qualities are checked, as a difference could slip into just one.
    const auto trap = FindMaterial("floor_trap" + quality);
    const auto plain = FindMaterial("floor_1" + quality);
    ASSERT_TRUE(trap && plain);
    EXPECT_EQ(trap->texture, plain->texture);
    EXPECT_EQ(trap->tint, plain->tint);
    EXPECT_EQ(trap->blend, plain->blend);
  }
  // Every model and its cheaper variant has a material of the same name where the layout pairs them.
  for (const std::string& mesh : MeshNames()) {
    if (mesh.rfind("trap_", 0) == 0 || mesh.rfind("pickup_", 0) == 0 || mesh == "treasure" || mesh == "start_spot" ||
        mesh.rfind("ghost", 0) == 0 || mesh == "web_fire") {
      EXPECT_TRUE(FindMaterial(mesh).has_value()) << mesh;
    }
  }
}

TEST(ArtLooks, ParticleStylesAreSaneAndOnlyTheFireStreams) {
  for (const std::string& name : ParticleStyleNames()) {
    SCOPED_TRACE(name);
    const auto s = FindParticleStyle(name);
    ASSERT_TRUE(s.has_value());
    EXPECT_GT(s->count, 0);
    EXPECT_GT(s->lifetime, 0.0F);
    EXPECT_GT(s->size, 0.0F);
    // Holds both ways: the web's fire must loop, and any other effect that loops fails.
    EXPECT_EQ(s->loop, name == "web_fire");
  }
}

// ---- the name lists ------------------------------------------------------------------------

TEST(ArtNames, ListsAreUniqueCoverWhatTheGameAsksForAndUnknownNamesGiveNothing) {
  for (const auto* list : {&MeshNames(), &TextureNames(), &MaterialNames(), &ParticleStyleNames()}) {
    // A set drops repeats, so a name listed twice makes it smaller than the list.
    EXPECT_EQ(std::set<std::string>(list->begin(), list->end()).size(), list->size());
  }
  auto listed = [](const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  for (const char* hero : kHeroes) {
    const std::string h = hero;
    for (const std::string& mesh : {"hero_" + h, "weapon_" + h + "_left", "weapon_" + h + "_right"}) {
      EXPECT_TRUE(listed(MeshNames(), mesh)) << mesh;
    }
    EXPECT_TRUE(listed(TextureNames(), "portrait_" + h)) << h;
  }
  for (const char* strand : {"web_strand_radial_0", "web_strand_radial_1", "web_strand_ring_0", "web_strand_ring_1"}) {
    EXPECT_TRUE(listed(MeshNames(), strand)) << strand;
  }
  EXPECT_FALSE(BuildMesh("no_such_mesh").has_value());
  EXPECT_FALSE(BuildTexture("no_such_texture").has_value());
  EXPECT_FALSE(FindMaterial("no_such_material").has_value());
  EXPECT_FALSE(FindParticleStyle("no_such_effect").has_value());
  EXPECT_FALSE(BuildMesh("").has_value());
}

TEST(ArtNames, TheSameNameGivesTheSameBytes) {
  for (const std::string& name : MeshNames()) {
    const auto a = BuildMesh(name);
    const auto b = BuildMesh(name);
    // Must stop the test on a mismatch, because memcmp below reads as many bytes from b as a has.
    ASSERT_EQ(a->vertices.size(), b->vertices.size()) << name;
    EXPECT_EQ(a->indices, b->indices) << name;
    if (!a->vertices.empty()) {
      // Compares raw bytes, which is stricter than comparing values: 0.0 and -0.0 count as
      // different. Padding added to Vertex would be compared as well. Empty meshes are skipped
      // because their data pointer may be null.
      EXPECT_EQ(std::memcmp(a->vertices.data(), b->vertices.data(), a->vertices.size() * sizeof(Vertex)), 0) << name;
    }
  }
  for (const std::string& name : TextureNames()) EXPECT_EQ(BuildTexture(name)->rgba, BuildTexture(name)->rgba) << name;
}

}  // namespace
}  // namespace cw::art
