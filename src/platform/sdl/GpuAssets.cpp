/*
 * Turns named art into OpenGL textures and meshes, and looks up materials, each on the first
 * request. A lookup first searches its map by name or asset id; only a miss calls the art
 * builders, and what they return is uploaded and kept. Textures and meshes also leave an empty
 * slot behind when nothing could be built, so later calls return null without building again.
 * Uploads, draws and the destructor need the window's GL context to be current.
 */
#include "platform/sdl/GpuAssets.h"

#include <cstddef>
#include <glm/common.hpp>

namespace cw::sdl {

GpuAssets::~GpuAssets() {
  for (auto& [name, t] : textures_) glDeleteTextures(1, &t.id);
  auto drop = [](GpuMesh& m) {
    // Slots of unknown or empty meshes stay in the map with zero names, and the unused quad has
    // them too.
    if (m.vao == 0) return;
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vertices);
    glDeleteBuffers(1, &m.indices);
  };
  for (auto& [id, m] : meshes_) drop(m);
  drop(quad_);
}

void GpuAssets::Unknown(const char* kind, const std::string& name) {
  // The kind is part of the key, so "mesh:crate" and "texture:crate" are each reported once.
  if (missing_.insert(std::string(kind) + ":" + name).second) {
    log_.Warning(std::string("art: no ") + kind + " named \"" + name + "\"; it is not drawn");
  }
}

const GpuTexture* GpuAssets::Texture(const std::string& name) {
  if (auto it = textures_.find(name); it != textures_.end()) return it->second.id != 0 ? &it->second : nullptr;
  // The slot exists before the build, so a failure leaves id 0 in it, which the lookup above turns
  // into null. Map elements stay put when the map grows, so pointers handed out earlier remain
  // valid.
  GpuTexture& slot = textures_[name];
  const auto image = art::BuildTexture(name);
  // The upload reads width * height * 4 bytes, so a 64 by 32 image must hold exactly 8192. The
  // casts widen before multiplying, which keeps large sizes from overflowing int.
  if (!image || image->width <= 0 || image->height <= 0 ||
      image->rgba.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4) {
    Unknown("texture", name);
    return nullptr;
  }
  // Board surfaces tile: they repeat. None gets mipmaps: the board camera sees them at close to a
  // texel a pixel, and a mip chain cost a software rasteriser a fifth of the frame.
  const bool surface = name.rfind("floor", 0) == 0 || name.rfind("wall", 0) == 0 || name == "fog";
  slot = {UploadTexture(image->width, image->height, image->rgba.data(), surface), image->width, image->height};
  return &slot;
}

// Each pointer call records the buffer bound to GL_ARRAY_BUFFER in the bound vertex array, so both
// must be bound beforehand.
void GpuAssets::BindVertexLayout() {
  const auto stride = static_cast<GLsizei>(sizeof(art::Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(art::Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(art::Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(art::Vertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(art::Vertex, uv)));
}

GpuMesh GpuAssets::Upload(const art::Mesh& mesh) {
  GpuMesh m;
  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vertices);
  glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(art::Vertex)),
               mesh.vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &m.indices);
  // The index buffer binding belongs to the vertex array, so it is made while that array is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  BindVertexLayout();
  glBindVertexArray(0);
  m.indexCount = static_cast<GLsizei>(mesh.indices.size());
  // The box starts at a real vertex; starting from the default zero would stretch it to the
  // origin, giving low.x = 0 for vertices between x = 2 and 3.
  if (!mesh.vertices.empty()) m.low = m.high = mesh.vertices.front().position;
  for (const art::Vertex& v : mesh.vertices) {
    m.low = glm::min(m.low, v.position);
    m.high = glm::max(m.high, v.position);
  }
  return m;
}

const GpuMesh* GpuAssets::Mesh(Asset name) {
  if (auto it = meshes_.find(name.Id()); it != meshes_.end()) return it->second.indexCount > 0 ? &it->second : nullptr;
  GpuMesh& slot = meshes_[name.Id()];
  const auto mesh = art::BuildMesh(name.Name());
  if (!mesh) {
    Unknown("mesh", name.Name());
    return nullptr;
  }
  if (mesh->indices.empty()) return nullptr;  // a deliberately empty prop
  slot = Upload(*mesh);
  return &slot;
}

const art::Material* GpuAssets::Material(Asset name) {
  if (auto it = materials_.find(name.Id()); it != materials_.end()) return &it->second;
  const auto material = art::FindMaterial(name.Name());
  if (!material) {
    Unknown("material", name.Name());
    return nullptr;
  }
  return &materials_.emplace(name.Id(), *material).first->second;
}

const GpuMesh& GpuAssets::Quad() {
  if (quad_.vao != 0) return quad_;
  art::Mesh quad;
  const glm::vec3 n(0.0F, 0.0F, -1.0F);
  quad.vertices = {{{-0.5F, -0.5F, 0.0F}, n, glm::vec4(1.0F), {0.0F, 1.0F}},
                   {{0.5F, -0.5F, 0.0F}, n, glm::vec4(1.0F), {1.0F, 1.0F}},
                   {{0.5F, 0.5F, 0.0F}, n, glm::vec4(1.0F), {1.0F, 0.0F}},
                   {{-0.5F, 0.5F, 0.0F}, n, glm::vec4(1.0F), {0.0F, 0.0F}}};
  quad.indices = {0, 1, 2, 0, 2, 3};
  quad_ = Upload(quad);
  return quad_;
}

}  // namespace cw::sdl
