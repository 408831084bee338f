#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The game's art, made by code: meshes, textures, material looks and particle
// styles, looked up by the asset names the scene layout gives. Pure data, so
// it is built and tested without a window; the renderer uploads it.
namespace cw::art {

// World units: y is up, one tile is 1×1. Triangles wind counter-clockwise seen
// from outside. Colours are linear 0..1; the renderer multiplies them with the
// material's texture and tint.
struct Vertex {
  glm::vec3 position{0.0F};
  glm::vec3 normal{0.0F, 1.0F, 0.0F};
  glm::vec4 color{1.0F};
  glm::vec2 uv{0.0F};
};

struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles
};

// RGBA8, rows from the top, straight (not premultiplied) alpha.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

enum class Blend : std::uint8_t { Opaque, Alpha, Additive };

struct Material {
  std::string texture;  // a BuildTexture name; empty: vertex colours only
  glm::vec4 tint{1.0F};
  Blend blend = Blend::Opaque;
  bool lit = true;        // takes the scene's lights; unlit draws its colour as it is
  float emissive = 0.0F;  // 0..1 of the colour that shows without light
  // Opaque pieces are drawn from the outside alone; one whose surfaces are open (a kilt, a cloak) shows
  // their inside too.
  bool twoSided = false;
};

// A particle burst or stream, spawned where its effect node stands.
struct ParticleStyle {
  int count = 16;         // particles per burst, or alive at once when looping
  bool loop = false;      // streams while the effect node is shown
  float lifetime = 0.8F;  // seconds
  float speed = 1.0F;     // units per second at spawn
  float spread = 1.0F;    // 0: straight up, 1: any direction of the upper half sphere
  float gravity = 0.0F;   // units per second², negative rises
  float size = 0.08F;     // world units at spawn
  float endSize = 0.02F;
  glm::vec4 startColor{1.0F};
  glm::vec4 endColor{1.0F, 1.0F, 1.0F, 0.0F};
  glm::vec3 offset{0.0F};  // spawn point relative to the effect node
  float radius = 0.1F;     // spawn disc radius
  bool inward = false;     // from the disc's rim straight at its middle, level: darts shot from the walls
  Blend blend = Blend::Additive;
};

// Nothing when the name is unknown; the renderer logs it once and skips the part.
std::optional<Mesh> BuildMesh(std::string_view name);
std::optional<Image> BuildTexture(std::string_view name);
std::optional<Material> FindMaterial(std::string_view name);
std::optional<ParticleStyle> FindParticleStyle(std::string_view name);

// Every name each lookup knows: the tests walk them, the renderer preloads them.
const std::vector<std::string>& MeshNames();
const std::vector<std::string>& TextureNames();
const std::vector<std::string>& MaterialNames();
const std::vector<std::string>& ParticleStyleNames();

}  // namespace cw::art
