/*
 * Draws one frame of the scene tree with instanced OpenGL ES calls. Draw first empties last
 * frame's lists and sets the camera matrices, then Collect walks the tree and sorts what it finds
 * into per-pass batches, pictures and particle emitters. Only after that walk do DrawBatches and
 * DrawPictures upload and draw each pass in turn, with the particles last. Batches and motions
 * outlive the frame and are refilled or pruned on the next. Two matrices are kept: viewProjection_
 * for working out where things land, and clipFromWorld_, possibly flipped, for the shaders.
 */
#include "platform/sdl/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/Ui.h"

namespace cw::sdl {

namespace {

constexpr float kNear = 0.1F;
constexpr float kFar = 100.0F;

// Lighting is worked out per vertex: the board's pieces are small next to
// the light's reach, and a software rasteriser pays for every fragment.
// Per instance: the model matrix and a tint, laid out as SceneRenderer feeds them.
const char* const kInstanceInputs = R"(
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iTint;
)";

const std::string kMeshVertex = std::string(R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;)") +
                                kInstanceInputs + R"(uniform mat4 uViewProjection;
uniform vec2 uUvOffset;
uniform vec4 uTint;
uniform int uLit;
uniform float uEmissive;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uPointPosition;
uniform vec3 uPointColor;
uniform float uPointRange;
out vec4 vColor;
out vec2 vUv;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vec4 color = aColor * iTint * uTint;
  if (uLit == 1) {
    vec3 n = normalize(mat3(model) * aNormal);
    float sun = max(dot(n, -uSunDirection), 0.0);
    vec3 toPoint = uPointPosition - world.xyz;
    float distance = length(toPoint);
    float falloff = clamp(1.0 - distance / uPointRange, 0.0, 1.0);
    float facing = max(dot(n, toPoint / max(distance, 0.001)), 0.0) * 0.6 + 0.4;
    vec3 light = uAmbient + uSunColor * sun + uPointColor * falloff * falloff * facing;
    color.rgb *= mix(light, vec3(1.0), uEmissive);
  }
  vColor = color;
  vUv = aUv + uUvOffset;
  gl_Position = uViewProjection * world;
}
)";

// Attributes 4 to 8 match the mesh shader, so both can read the same quad. The layer in attribute
// 9 travels as the third texture coordinate, which picks the picture within the array.
const std::string kPictureVertex = std::string(R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec2 aUv;)") +
                                   kInstanceInputs + R"(layout(location = 9) in float iLayer;
uniform mat4 uViewProjection;
out vec4 vColor;
out vec3 vUv;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vColor = iTint;
  vUv = vec3(aUv, iLayer);
  gl_Position = uViewProjection * model * vec4(aPosition, 1.0);
}
)";

const char* const kPictureFragment = R"(#version 300 es
precision mediump float;
precision mediump sampler2DArray;
in vec4 vColor;
in vec3 vUv;
uniform sampler2DArray uPictures;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uPictures, vUv); }
)";

// An array texture needs one size for all its layers, so only pictures of exactly this side can go
// in; the others take the batch path in AddPicture. At four bytes a pixel the array takes 128 *
// 128 * 4 * 32 bytes, or 2 MiB.
constexpr int kPictureSide = 128;
constexpr int kPictureLayers = 32;

// The corner is spread along the camera's own right and up vectors, so each square faces the
// viewer. Corners run from -0.5 to 0.5, which makes w the full side length and lets vUv be the
// corner plus 0.5.
const char* const kParticleVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPositionSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec3 world = iPositionSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * iPositionSize.w;
  vUv = aCorner + 0.5;
  vColor = iColor;
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

void SetBlend(art::Blend blend) {
  switch (blend) {
    case art::Blend::Opaque:
      glDisable(GL_BLEND);
      break;
    case art::Blend::Alpha:
      glEnable(GL_BLEND);
      // Alpha has its own factors so that the target's coverage is kept: a half-transparent piece
      // over an opaque pixel gives 0.5 + 1 * 0.5 = 1. With GL_SRC_ALPHA for the alpha as well it
      // would drop to 0.75.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case art::Blend::Additive:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
  }
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

// Builds the matrix from world to clip space: move the camera to the origin, undo its pitch, then
// project. Depth grows along +z, so w is z itself. With the planes at 0.1 and 100, the depth terms
// are about 1.002 and -0.2002: z = 0.1 gives -0.1 / 0.1 = -1 and z = 100 gives 100 / 100 = 1.
glm::mat4 ViewProjection(const CameraView& view) {
  const float p = glm::radians(view.pitchDegrees);
  const float c = std::cos(p);
  const float s = std::sin(p);
  // The camera looks along +z before its pitch, +x to the right: the same
  // left-handed lens as tap picking, so a tap lands where the tile is drawn.
  glm::mat4 rotation(1.0F);
  // glm indexes columns first, so this reads y' = c*y + s*z and z' = -s*y + c*z. At a pitch of 90
  // degrees the camera looks straight down and world +z points up the screen.
  rotation[1][1] = c;
  rotation[2][1] = s;
  rotation[1][2] = -s;
  rotation[2][2] = c;
  const glm::mat4 viewMatrix = rotation * glm::translate(glm::mat4(1.0F), -view.position);
  const float tanHalf = std::tan(glm::radians(view.verticalFovDegrees) * 0.5F);
  // The floor of 1 keeps a window of zero height from dividing by zero.
  const float aspect = view.screenSize.x / std::max(view.screenSize.y, 1.0F);
  glm::mat4 projection(0.0F);
  projection[0][0] = 1.0F / (tanHalf * aspect);
  projection[1][1] = 1.0F / tanHalf;
  projection[2][2] = (kFar + kNear) / (kFar - kNear);
  projection[3][2] = -2.0F * kFar * kNear / (kFar - kNear);
  projection[2][3] = 1.0F;
  return projection * viewMatrix;
}

// The GL context must still be current here. Handles still at 0 were never made, as after an Init
// that stopped at the shaders.
SceneRenderer::~SceneRenderer() {
  if (meshProgram_ != 0) glDeleteProgram(meshProgram_);
  if (particleProgram_ != 0) glDeleteProgram(particleProgram_);
  if (pictureProgram_ != 0) glDeleteProgram(pictureProgram_);
  if (pictureArray_ != 0) glDeleteTextures(1, &pictureArray_);
  if (pictureBuffer_ != 0) glDeleteBuffers(1, &pictureBuffer_);
  if (instanceBuffer_ != 0) glDeleteBuffers(1, &instanceBuffer_);
  if (particleBuffer_ != 0) glDeleteBuffers(1, &particleBuffer_);
  if (particleQuad_ != 0) glDeleteBuffers(1, &particleQuad_);
  if (particleVao_ != 0) glDeleteVertexArrays(1, &particleVao_);
  if (particleTexture_ != 0) glDeleteTextures(1, &particleTexture_);
  if (whiteTexture_ != 0) glDeleteTextures(1, &whiteTexture_);
}

bool SceneRenderer::Init() {
  meshProgram_ = LinkProgram(kMeshVertex.c_str(), kTintedTextureFragment, "model", log_);
  particleProgram_ = LinkProgram(kParticleVertex, kTintedTextureFragment, "particle", log_);
  pictureProgram_ = LinkProgram(kPictureVertex.c_str(), kPictureFragment, "picture", log_);
  // All three programs are tried before this check, so one run tells about every shader that
  // fails. Nothing but the programs exists yet at this point, and the destructor frees those that
  // did link.
  if (meshProgram_ == 0 || particleProgram_ == 0 || pictureProgram_ == 0) return false;
  // The sampler uPictures is never set: it keeps its initial value 0, the texture unit that
  // DrawPictures binds the array to.
  pictureViewProjection_ = glGetUniformLocation(pictureProgram_, "uViewProjection");
  glGenBuffers(1, &pictureBuffer_);
  glGenTextures(1, &pictureArray_);
  glBindTexture(GL_TEXTURE_2D_ARRAY, pictureArray_);
  // This reserves the storage for all the layers at once; PictureLayer fills them one by one as
  // pictures are first needed.
  glTexStorage3D(GL_TEXTURE_2D_ARRAY, 1, GL_RGBA8, kPictureSide, kPictureSide, kPictureLayers);
  SampleLinearly(GL_TEXTURE_2D_ARRAY, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  glGenBuffers(1, &instanceBuffer_);

  glGenVertexArrays(1, &particleVao_);
  glBindVertexArray(particleVao_);
  // Two triangles make up the square, centred on the origin as the particle shader expects.
  const float corners[] = {-0.5F, -0.5F, 0.5F, -0.5F, 0.5F, 0.5F, -0.5F, -0.5F, 0.5F, 0.5F, -0.5F, 0.5F};
  glGenBuffers(1, &particleQuad_);
  glBindBuffer(GL_ARRAY_BUFFER, particleQuad_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &particleBuffer_);
  // glVertexAttribPointer remembers the buffer bound when it is called, so this one must be bound
  // after the corners' pointer is set and before the two below. A particle is eight floats,
  // position and size and then colour, and the divisor of 1 moves on once per particle instead of
  // once per corner.
  glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<const void*>(4 * sizeof(float)));
  glVertexAttribDivisor(2, 1);
  glBindVertexArray(0);

  // A soft round spot: every particle is one, tinted.
  constexpr int kSide = 32;
  std::vector<unsigned char> spot(kSide * kSide * 4);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Measured at the texel's centre, so the spot is symmetric: x = 0 gives -0.96875 and x = 31
      // gives 0.96875. Alpha is the square of one minus the distance from the middle, about 232 at
      // the four central texels and 0 in the corners, where the distance exceeds 1.
      const float dx = (static_cast<float>(x) + 0.5F) / kSide * 2.0F - 1.0F;
      const float dy = (static_cast<float>(y) + 0.5F) / kSide * 2.0F - 1.0F;
      const float a = std::clamp(1.0F - std::sqrt(dx * dx + dy * dy), 0.0F, 1.0F);
      unsigned char* px = &spot[static_cast<std::size_t>((y * kSide + x) * 4)];
      px[0] = px[1] = px[2] = 255;
      px[3] = static_cast<unsigned char>(a * a * 255.0F);
    }
  }
  particleTexture_ = UploadTexture(kSide, kSide, spot.data(), false);
  const unsigned char white[4] = {255, 255, 255, 255};
  whiteTexture_ = UploadTexture(1, 1, white, false);
  return true;
}

// Returns a movement in the model's own space, to be multiplied in after its world matrix. It
// keeps a clock per node in motions_, restarted by each new trigger, and the reactions below are
// curves over that clock. Calling it twice for a node in one frame would run its clock at double
// speed.
glm::mat4 SceneRenderer::Animate(Node& node, const Animator& animator, const FrameView& view, bool hovers, Asset mesh) {
  Motion& m = motions_[&node];
  // The map is keyed by address, which a later node may reuse. When the stored reference does not
  // lead to this node, the state starts afresh instead of carrying on another node's motion.
  if (m.node.Get() != &node) {
    m = Motion{};
    m.node = Ref<Node>(node);
  }
  m.seen = true;
  // A longer list means something fired since the last call. If it grew from 3 to 5, only the
  // fifth trigger is played. The count is stored even when the list got shorter, so the next
  // addition is still noticed. A new entry starts its clock at 100 seconds, past the end of every
  // reaction.
  if (animator.firedTriggers.size() > m.triggers) {
    m.last = animator.firedTriggers.back();
    m.since = 0.0F;
  } else {
    m.since += view.deltaSeconds;
  }
  m.triggers = animator.firedTriggers.size();

  glm::vec3 offset(0.0F);
  const float t = view.seconds;
  if (animator.GetFlag("walk")) offset.y += std::abs(std::sin(t * 14.0F)) * 0.035F;
  // The scene id shifts the phase, so that several ghosts do not bob in step.
  if (hovers) offset.y += 0.04F * std::sin(t * 2.2F + static_cast<float>(node.SceneId()));
  // One-shot reactions to the model's triggers: a shake when it is hurt or
  // stopped, a hop when it takes or uses something, a lunge when it strikes.
  const std::string& name = m.last;
  if (name == "hitWall" || name == "hitByGhost" || name == "poisoned" || name == "stuck") {
    // The swing fades in a straight line, from at most 0.04 at the start to at most 0.02 after 0.2
    // seconds and none at 0.4.
    if (m.since < 0.4F) offset.x += std::sin(m.since * 45.0F) * 0.04F * (1.0F - m.since / 0.4F);
  } else if (name == "attack") {
    // Half a sine wave goes out and comes back to rest: the reach is 0.25 at a quarter of a second
    // and 0 again at half a second.
    if (m.since < 0.5F) offset.z += std::sin(m.since / 0.5F * 3.14159F) * 0.25F;
  } else if (name == "strike") {
    // Pikes: up out of the floor in a tenth of a second, a jolt past their rest, then still.
    if (m.since < 0.1F) {
      offset.y -= 0.22F * (1.0F - m.since / 0.1F);
    } else if (m.since < 0.25F) {
      offset.y += 0.03F * std::sin((m.since - 0.1F) / 0.15F * 3.14159F);
    }
  } else if (!name.empty() && name != "fly" && name != "walk" && name != "hold" && name != "throw") {
    if (m.since < 0.4F) offset.y += std::sin(m.since / 0.4F * 3.14159F) * 0.12F;
  }
  // The turns and scalings below are multiplied in after this translation, so they act on the
  // model first and do not bend the offset.
  glm::mat4 motion = glm::translate(glm::mat4(1.0F), offset);
  if (StartsWith(mesh.Name(), "trap_portal")) {
    // A portal always swirls; throwing someone it flares and spins fast for a moment.
    const float flare = name == "throw" && m.since < 0.9F ? std::sin(m.since / 0.9F * 3.14159F) : 0.0F;
    // The angle is summed up frame by frame because the speed changes, from 1.2 radians a second
    // at rest to 10.2 at the height of the flare. Multiplying the time by the current speed would
    // make the portal jump.
    m.spin += view.deltaSeconds * (1.2F + 9.0F * flare);
    motion = glm::rotate(motion, m.spin, glm::vec3(0.0F, 1.0F, 0.0F));
    motion = glm::scale(motion, glm::vec3(1.0F + 0.35F * flare, 1.0F, 1.0F + 0.35F * flare));
  } else if (name == "hold" && m.since < 1.2F) {
    // A web tightening round its catch: it draws in twice.
    const float squeeze = 0.16F * std::abs(std::sin(m.since / 1.2F * 2.0F * 3.14159F)) * (1.0F - m.since / 1.2F);
    motion = glm::scale(motion, glm::vec3(1.0F - squeeze, 1.0F + 0.5F * squeeze, 1.0F - squeeze));
  }
  return motion;
}

// Adds one instance to the batch of its mesh and material, or nothing when either is not to be had
// or the model lies outside the picture.
void SceneRenderer::AddModel(Node& node, const Renderer& renderer, const FrameView& view) {
  Asset meshName = renderer.mesh;
  Asset materialName = renderer.material;
  const Animator* animator = node.GetAnimator();
  const bool hovers = StartsWith(meshName.Name(), "ghost");
  // A woken model (the ghost) shows its awake variant.
  if (animator != nullptr && hovers && animator->TriggerCount("awake") > 0) {
    static const Asset awakeMesh("ghost_awake");
    meshName = awakeMesh;
    materialName = awakeMesh;
  }
  const GpuMesh* mesh = assets_.Mesh(meshName);
  const art::Material* material = assets_.Material(materialName);
  if (mesh == nullptr || material == nullptr) return;

  Pass pass = Solid;
  // The pass decides what is laid over what: fog comes before the lit paths and highlights, which
  // show on top of it, and other blended models come after them.
  if (material->blend != art::Blend::Opaque) pass = StartsWith(material->texture, "fog") ? Fog : SeeThrough;
  // The mesh id fills the upper 32 bits and the material id the lower, so mesh 3 with material 7
  // gives 0x0000000300000007 and no two pairs share a key.
  const std::uint64_t key = (static_cast<std::uint64_t>(meshName.Id()) << 32U) | materialName.Id();
  Batch& batch = batches_[pass][key];
  // Batches stay in the map between frames with their instances emptied, so the first model of a
  // frame sets the state anew. Later models in the batch share it, including the texture offset.
  if (batch.instances.empty()) {
    batch.mesh = mesh;
    batch.material = material;
    batch.texture = material->texture.empty() ? nullptr : assets_.Texture(material->texture);
    batch.blend = material->blend;
    batch.lit = material->lit;
    // A see-through piece shows its far side through the near one.
    batch.cull = pass != SeeThrough && !material->twoSided;
    batch.emissive = material->emissive;
    batch.uvOffset = renderer.textureOffset;
  }
  glm::mat4 model = node.WorldMatrix();
  // This must come before the test that drops models outside the picture: it advances the clock
  // and marks the node as seen. Otherwise Draw would delete the motion of a model as soon as it
  // left the view.
  if (animator != nullptr && animator->enabled) model = model * Animate(node, *animator, view, hovers, meshName);
  // Off the picture a piece would still be fetched, lit and clipped vertex by vertex on the game's thread.
  const glm::mat4 clipFromBox = viewProjection_ * model;
  // The box is tested with the animation included and against the unflipped matrix, the same one
  // that drawn_ is gathered in.
  if (!DrawnArea::Reaches(clipFromBox, mesh->low, mesh->high)) return;
  const float factor = shade ? shade(node) : 1.0F;
  batch.instances.push_back({model, glm::vec4(factor, factor, factor, 1.0F)});
  drawn_.Cover(clipFromBox, mesh->low, mesh->high);
}

int SceneRenderer::PictureLayer(Asset sprite) {
  // A layer of -1 is remembered too, so a picture that is absent, of another size or too late for
  // a free layer is not built again every frame.
  if (auto it = pictureLayers_.find(sprite.Id()); it != pictureLayers_.end()) return it->second;
  int layer = -1;
  const auto image = art::BuildTexture(sprite.Name());
  if (image && image->width == kPictureSide && image->height == kPictureSide && usedPictureLayers_ < kPictureLayers) {
    layer = usedPictureLayers_++;
    glBindTexture(GL_TEXTURE_2D_ARRAY, pictureArray_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, kPictureSide, kPictureSide, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                    image->rgba.data());
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  }
  pictureLayers_.emplace(sprite.Id(), layer);
  return layer;
}

void SceneRenderer::AddPicture(Node& node, const UiElement& ui) {
  // Lit paths glow on the floor; the tap highlights lie over the fog.
  const Pass pass = StartsWith(ui.sprite.Name(), "lit_") ? LitPath : Highlight;
  // The quad is one unit wide and centred, so scaling by the element's size gives its real extent;
  // the 0.5 bounds below rest on the same shape.
  const glm::mat4 model = glm::scale(node.WorldMatrix(), glm::vec3(ui.size.x, ui.size.y, 1.0F));
  drawn_.Cover(viewProjection_ * model, glm::vec3(-0.5F, -0.5F, 0.0F), glm::vec3(0.5F, 0.5F, 0.0F));
  if (const int layer = PictureLayer(ui.sprite); layer >= 0) {
    pictures_[pass].push_back({model, ui.color.ToVec4(), static_cast<float>(layer)});
    return;
  }
  // A picture of another size draws on its own.
  const GpuTexture* texture = assets_.Texture(ui.sprite.Name());
  if (texture == nullptr) return;
  // Models never enter these two passes, so a plain sprite id cannot clash with their combined
  // keys. The batch keeps a null material, which DrawBatches takes as a white tint, and leaves
  // culling off.
  Batch& batch = batches_[pass][ui.sprite.Id()];
  if (batch.instances.empty()) {
    batch.mesh = &assets_.Quad();
    batch.texture = texture;
    batch.blend = pass == LitPath ? art::Blend::Additive : art::Blend::Alpha;
    batch.lit = false;
    batch.emissive = 1.0F;
  }
  batch.instances.push_back({model, ui.color.ToVec4()});
}

// Draws all the array pictures of a pass in one call. It expects to run between calls of
// DrawBatches, and so hands the mesh program back at the end.
void SceneRenderer::DrawPictures(Pass pass) {
  const std::vector<PictureInstance>& pictures = pictures_[pass];
  if (pictures.empty()) return;
  glUseProgram(pictureProgram_);
  glUniformMatrix4fv(pictureViewProjection_, 1, GL_FALSE, glm::value_ptr(clipFromWorld_));
  glBindVertexArray(assets_.Quad().vao);
  glBindBuffer(GL_ARRAY_BUFFER, pictureBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pictures.size() * sizeof(PictureInstance)), pictures.data(),
               GL_STREAM_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(PictureInstance));
  // A matrix attribute takes four slots, one per column, and the tint is the fifth: byte offsets
  // 0, 16, 32, 48 and 64. They are set on every call because DrawBatches may point the same quad
  // at its own buffer, with a different stride.
  for (GLuint i = 0; i < 5; ++i) {
    glEnableVertexAttribArray(4 + i);
    glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(i * sizeof(glm::vec4)));
    glVertexAttribDivisor(4 + i, 1);
  }
  glEnableVertexAttribArray(9);
  glVertexAttribPointer(9, 1, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(PictureInstance, layer)));
  glVertexAttribDivisor(9, 1);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D_ARRAY, pictureArray_);
  // Depth is still tested, so solid pieces in front hide a picture, but it is not written, so
  // pictures do not cut holes in what is blended later.
  glDepthMask(GL_FALSE);
  SetBlend(pass == LitPath ? art::Blend::Additive : art::Blend::Alpha);
  glDrawElementsInstanced(GL_TRIANGLES, assets_.Quad().indexCount, GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(pictures.size()));
  glDisableVertexAttribArray(9);  // the quad's array is shared with the models, which have no layer
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  ++stats_.drawCalls;
  stats_.instances += static_cast<int>(pictures.size());
  // DrawBatches sets uniforms without choosing a program, so the mesh program has to be current
  // again for the next pass.
  glUseProgram(meshProgram_);
}

void SceneRenderer::Collect(Node& node, const FrameView& view) {
  // An inactive node hides its whole subtree, emitters included. A node that is active but has its
  // renderer disabled still has its children visited.
  if (!node.ActiveSelf()) return;
  if (const Renderer* r = node.GetRenderer(); r != nullptr && r->enabled) AddModel(node, *r, view);
  if (const UiElement* ui = node.GetUi(); ui != nullptr && ui->worldSpace && ui->sprite.IsSet()) AddPicture(node, *ui);
  if (const Effect* effect = node.GetEffect()) particles_.Observe(node, *effect, node.Position());
  for (Node* child : node.Children()) Collect(*child, view);
}

void SceneRenderer::DrawBatches(Pass pass, const FrameView& view) {
  auto& batches = batches_[pass];
  upload_.clear();
  // All instances of the pass go into one buffer, batch after batch. The drawing loop walks the
  // same unchanged map, so it meets the batches in the same order, and first is where each one
  // begins.
  for (auto& [key, batch] : batches) upload_.insert(upload_.end(), batch.instances.begin(), batch.instances.end());
  if (upload_.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload_.size() * sizeof(Instance)), upload_.data(),
               GL_STREAM_DRAW);
  glDepthMask(pass == Solid ? GL_TRUE : GL_FALSE);
  std::size_t first = 0;
  for (auto& [key, batch] : batches) {
    const std::size_t count = batch.instances.size();
    if (count == 0) continue;
    glBindVertexArray(batch.mesh->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    for (GLuint i = 0; i < 5; ++i) {
      // The batch is picked by moving the attribute pointers: if 10 instances come before it, its
      // columns start at 10 * sizeof(Instance). The pointers live in the mesh's vertex array, so
      // they must be set again for each batch.
      const std::size_t offset = first * sizeof(Instance) + i * sizeof(glm::vec4);
      glEnableVertexAttribArray(4 + i);
      glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<const void*>(offset));
      glVertexAttribDivisor(4 + i, 1);
    }
    const glm::vec4 tint = batch.material != nullptr ? batch.material->tint : glm::vec4(1.0F);
    // Looking up a name missing from the list in Draw would insert location 0, which may belong to
    // another uniform. A new uniform has to be added to that list first.
    glUniform4fv(uniforms_["uTint"], 1, glm::value_ptr(tint));
    glUniform1i(uniforms_["uLit"], batch.lit ? 1 : 0);
    glUniform1f(uniforms_["uEmissive"], batch.emissive);
    glUniform2fv(uniforms_["uUvOffset"], 1, glm::value_ptr(batch.uvOffset));
    glBindTexture(GL_TEXTURE_2D, batch.texture != nullptr ? batch.texture->id : whiteTexture_);
    SetBlend(batch.blend);
    if (batch.cull) {
      glEnable(GL_CULL_FACE);
    } else {
      glDisable(GL_CULL_FACE);
    }
    glDrawElementsInstanced(GL_TRIANGLES, batch.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(count));
    ++stats_.drawCalls;
    stats_.instances += static_cast<int>(count);
    first += count;
  }
  glDisable(GL_CULL_FACE);  // the pictures and particles face whichever way they were turned
  (void)view;
}

void SceneRenderer::DrawParticles(const FrameView& view) {
  const auto& alive = particles_.Alive();
  stats_.particles = static_cast<int>(alive.size());
  if (alive.empty()) return;
  const float p = glm::radians(view.camera.pitchDegrees);
  const glm::vec3 right(1.0F, 0.0F, 0.0F);
  // The view's up direction in world space, the same tilt as in ViewProjection. The camera never
  // turns sideways, so its right is plain +x.
  const glm::vec3 up(0.0F, std::cos(p), std::sin(p));
  glUseProgram(particleProgram_);
  glUniformMatrix4fv(glGetUniformLocation(particleProgram_, "uViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(clipFromWorld_));
  glUniform3fv(glGetUniformLocation(particleProgram_, "uRight"), 1, glm::value_ptr(right));
  glUniform3fv(glGetUniformLocation(particleProgram_, "uUp"), 1, glm::value_ptr(up));
  glUniform1i(glGetUniformLocation(particleProgram_, "uTexture"), 0);
  glBindTexture(GL_TEXTURE_2D, particleTexture_);
  glBindVertexArray(particleVao_);
  glDepthMask(GL_FALSE);
  // Blended particles go first and glowing ones are added on top. The particles are not sorted by
  // depth within either group.
  for (const art::Blend blend : {art::Blend::Alpha, art::Blend::Additive}) {
    particleData_.clear();
    for (const Particles::Particle& q : alive) {
      const art::ParticleStyle& s = *q.style;
      const bool additive = s.blend == art::Blend::Additive;
      if (additive != (blend == art::Blend::Additive)) continue;
      // The share of its life a particle has used, held to 0..1; the tiny minimum avoids dividing
      // by a zero lifetime. At age 0.5 of 2 seconds k is 0.25, so a size going from 1 to 0.2
      // stands at 0.8 before the jitter.
      const float k = std::clamp(q.age / std::max(s.lifetime, 0.001F), 0.0F, 1.0F);
      const glm::vec4 color = glm::mix(s.startColor, s.endColor, k);
      const float size = glm::mix(s.size, s.endSize, k) * q.sizeJitter;
      // Half the extent of the tilted square along each world axis: for size 1 at a pitch of 60
      // degrees, about 0.5, 0.25 and 0.43.
      const glm::vec3 reach = 0.5F * size * (glm::abs(right) + glm::abs(up));
      drawn_.Cover(viewProjection_, q.position - reach, q.position + reach);
      // The order must match the attribute layout set up in Init, and the count of eight is used
      // again in the instance count below.
      particleData_.insert(particleData_.end(),
                           {q.position.x, q.position.y, q.position.z, size, color.r, color.g, color.b, color.a});
    }
    if (particleData_.empty()) continue;
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleData_.size() * sizeof(float)), particleData_.data(),
                 GL_STREAM_DRAW);
    SetBlend(blend);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(particleData_.size() / 8));
    ++stats_.drawCalls;
  }
}

void SceneRenderer::Draw(Engine& engine, const FrameView& view) {
  stats_ = {};
  for (auto& pass : batches_) {
    // Only the instances are cleared; the vectors keep their memory for the next frame.
    for (auto& [key, batch] : pass) batch.instances.clear();
  }
  for (auto& pictures : pictures_) pictures.clear();
  for (auto& [node, motion] : motions_) motion.seen = false;
  viewProjection_ = ViewProjection(view.camera);
  // Upside down is only the picture's rows in reverse, which turns the winding on screen round.
  clipFromWorld_ =
      view.upsideDown ? glm::scale(glm::mat4(1.0F), glm::vec3(1.0F, -1.0F, 1.0F)) * viewProjection_ : viewProjection_;
  // The matrices and this reset must come before Collect, which tests models against
  // viewProjection_ and adds to drawn_ as it goes.
  drawn_ = {};
  for (Node* root : engine.Roots()) Collect(*root, view);
  // Whatever the walk did not animate this frame is forgotten, so the map does not keep entries
  // for nodes that are gone.
  std::erase_if(motions_, [](const auto& entry) { return !entry.second.seen; });
  particles_.Step(view.deltaSeconds);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Pieces wind counter-clockwise seen from outside: the far half of a box or a figure is skipped before a
  // pixel of it is shaded.
  glCullFace(GL_BACK);
  glFrontFace(view.upsideDown ? GL_CW : GL_CCW);
  glUseProgram(meshProgram_);
  // Locations stay fixed once a program is linked, so they are asked for on the first frame only.
  if (uniforms_.empty()) {
    for (const char* name : {"uViewProjection", "uUvOffset", "uTexture", "uLit", "uTint", "uEmissive", "uSunDirection",
                             "uSunColor", "uAmbient", "uPointPosition", "uPointColor", "uPointRange"}) {
      uniforms_[name] = glGetUniformLocation(meshProgram_, name);
    }
  }
  glUniformMatrix4fv(uniforms_["uViewProjection"], 1, GL_FALSE, glm::value_ptr(clipFromWorld_));
  glUniform1i(uniforms_["uTexture"], 0);
  glActiveTexture(GL_TEXTURE0);
  // A cold dim light from above and a warm torch carried by the hero.
  glUniform3fv(uniforms_["uSunDirection"], 1, glm::value_ptr(glm::normalize(glm::vec3(0.35F, -1.0F, 0.45F))));
  glUniform3f(uniforms_["uSunColor"], 0.42F, 0.45F, 0.55F);
  glUniform3f(uniforms_["uAmbient"], 0.30F, 0.30F, 0.36F);
  const glm::vec3 point =
      view.heroLight ? view.heroLightPosition + glm::vec3(0.0F, 0.7F, 0.0F) : glm::vec3(0.0F, -50.0F, 0.0F);
  // Without a hero's light the point sits 50 units below the origin, where its range of 3.2 does
  // not reach pieces near floor level.
  glUniform3fv(uniforms_["uPointPosition"], 1, glm::value_ptr(point));
  glUniform3f(uniforms_["uPointColor"], 1.0F, 0.78F, 0.5F);
  glUniform1f(uniforms_["uPointRange"], 3.2F);

  // The order of the enum is the order of drawing. Solid pieces must come first, as they alone
  // write the depth that the later passes are tested against.
  for (int pass = 0; pass < PassCount; ++pass) {
    DrawBatches(static_cast<Pass>(pass), view);
    DrawPictures(static_cast<Pass>(pass));
  }
  glBindVertexArray(0);
  DrawParticles(view);
  // glClear obeys the depth mask, so leaving writes off would keep a later clear from resetting
  // the depth buffer.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

}  // namespace cw::sdl
