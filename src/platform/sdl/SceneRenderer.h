#pragma once

#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/TapPicking.h"
#include "platform/Engine.h"
#include "platform/sdl/GpuAssets.h"
#include "platform/sdl/Particles.h"
#include "platform/sdl/SceneTarget.h"

namespace cw::sdl {

// What one frame is seen from and lit by.
struct FrameView {
  CameraView camera;
  glm::ivec2 viewport{1280, 720};
  bool upsideDown = false;  // drawn top row first: into the board's own image (SceneTarget::TopRowFirst)
  bool heroLight = false;
  glm::vec3 heroLightPosition{0.0F};
  float seconds = 0.0F;       // real time since the window opened: idle motion
  float deltaSeconds = 0.0F;  // since the last frame: particles
};

// The projection of the board camera, the same lens tap picking uses.
glm::mat4 ViewProjection(const CameraView& view);

// Draws the scene model: every shown renderer, the world-space pictures of the
// tiles and the particles of the effect emitters. Models of one mesh and
// material go out as one instanced draw, in passes: solid, fog, lit paths (glowing through it),
// highlights, see-through, particles.
class SceneRenderer {
 public:
  SceneRenderer(Log& log, GpuAssets& assets) : log_(log), assets_(assets) {}
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // False (logged) when the shaders are refused.
  bool Init();
  // A colour factor per model, 1 for as drawn (the board darkens the floors it has not explored).
  std::function<float(const Node&)> shade;

  void Draw(Engine& engine, const FrameView& view);

  struct Stats {
    int drawCalls = 0;
    int instances = 0;
    int particles = 0;
  };
  const Stats& LastStats() const { return stats_; }
  // Where the last frame's drawing reached.
  const DrawnArea& Drawn() const { return drawn_; }

 private:
  enum Pass : std::uint8_t { Solid, Fog, LitPath, Highlight, SeeThrough, PassCount };
  struct Instance {
    glm::mat4 model;
    glm::vec4 tint;
  };
  // A tile picture: its layer in the picture array.
  struct PictureInstance {
    glm::mat4 model;
    glm::vec4 tint;
    float layer = 0.0F;
  };
  struct Batch {
    const GpuMesh* mesh = nullptr;
    const art::Material* material = nullptr;
    const GpuTexture* texture = nullptr;
    art::Blend blend = art::Blend::Opaque;
    bool lit = true;
    bool cull = false;  // its faces turned away from the camera are skipped
    float emissive = 0.0F;
    glm::vec2 uvOffset{0.0F};
    std::vector<Instance> instances;
  };
  struct Motion {
    Ref<Node> node;
    std::size_t triggers = 0;
    std::string last;
    float since = 100.0F;
    float spin = 0.0F;  // radians turned so far (portals)
    bool seen = false;
  };

  void Collect(Node& node, const FrameView& view);
  void AddModel(Node& node, const Renderer& renderer, const FrameView& view);
  void AddPicture(Node& node, const UiElement& ui);
  glm::mat4 Animate(Node& node, const Animator& animator, const FrameView& view, bool hovers, Asset mesh);
  void DrawBatches(Pass pass, const FrameView& view);
  void DrawPictures(Pass pass);
  // The layer of a tile picture in the array, loaded on first use; -1 when it cannot go there.
  int PictureLayer(Asset sprite);
  void DrawParticles(const FrameView& view);

  Log& log_;
  GpuAssets& assets_;
  GLuint meshProgram_ = 0;
  GLuint particleProgram_ = 0;
  GLuint instanceBuffer_ = 0;
  GLuint particleVao_ = 0;
  GLuint particleQuad_ = 0;
  GLuint particleBuffer_ = 0;
  GLuint particleTexture_ = 0;
  GLuint whiteTexture_ = 0;  // models with vertex colours only
  // Tile pictures share one array texture, so a pass draws all of them at once.
  GLuint pictureProgram_ = 0;
  GLuint pictureArray_ = 0;
  GLuint pictureBuffer_ = 0;
  GLint pictureViewProjection_ = -1;
  glm::mat4 viewProjection_{1.0F};  // of the frame being drawn, as the window shows it
  glm::mat4 clipFromWorld_{1.0F};   // what the shaders get: viewProjection_, upside down where asked
  std::unordered_map<std::uint32_t, int> pictureLayers_;
  int usedPictureLayers_ = 0;
  std::vector<PictureInstance> pictures_[PassCount];
  std::unordered_map<std::uint64_t, Batch> batches_[PassCount];
  std::vector<Instance> upload_;
  std::vector<float> particleData_;
  std::unordered_map<const Node*, Motion> motions_;
  Particles particles_;
  Stats stats_;
  DrawnArea drawn_;
  std::unordered_map<std::string, GLint> uniforms_;
};

}  // namespace cw::sdl
