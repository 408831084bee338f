#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/Asset.h"
#include "platform/Log.h"
#include "platform/sdl/Gl.h"
#include "presentation/Art.h"

namespace cw::sdl {

struct GpuTexture {
  GLuint id = 0;
  int width = 0;
  int height = 0;
};

struct GpuMesh {
  GLuint vao = 0;
  GLuint vertices = 0;
  GLuint indices = 0;
  GLsizei indexCount = 0;
  glm::vec3 low{0.0F}, high{0.0F};  // the box its vertices lie in
};

// The art uploaded on first use and kept for the window's life. A name the
// art does not know is logged once and then skipped without another word.
class GpuAssets {
 public:
  explicit GpuAssets(Log& log) : log_(log) {}
  ~GpuAssets();
  GpuAssets(const GpuAssets&) = delete;
  GpuAssets& operator=(const GpuAssets&) = delete;

  const GpuTexture* Texture(const std::string& name);
  const GpuMesh* Mesh(Asset name);
  const art::Material* Material(Asset name);
  // A unit quad in its xy plane, centred on the origin, facing -z; uv (0,0) at the top left.
  const GpuMesh& Quad();
  // Vertex attributes of every mesh: 0 position, 1 normal, 2 colour, 3 uv.
  static void BindVertexLayout();

 private:
  GpuMesh Upload(const art::Mesh& mesh);
  void Unknown(const char* kind, const std::string& name);

  Log& log_;
  std::unordered_map<std::string, GpuTexture> textures_;
  std::unordered_map<std::uint32_t, GpuMesh> meshes_;
  std::unordered_map<std::uint32_t, art::Material> materials_;
  std::unordered_set<std::string> missing_;
  GpuMesh quad_;
};

}  // namespace cw::sdl
