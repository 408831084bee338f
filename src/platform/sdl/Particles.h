#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <unordered_map>
#include <vector>

#include "platform/Node.h"
#include "presentation/Art.h"

namespace cw::sdl {

// The particles of the scene's effect emitters, simulated on the window's
// frame time with their own random numbers: looks only, never game state.
class Particles {
 public:
  struct Particle {
    glm::vec3 position{0.0F};
    glm::vec3 velocity{0.0F};
    float age = 0.0F;
    const art::ParticleStyle* style = nullptr;
    float sizeJitter = 1.0F;
  };

  // An emitter seen this frame at its world position: a grown play count
  // bursts, a looping style streams while the emitter is shown and playing.
  void Observe(const Node& node, const Effect& effect, glm::vec3 position);
  // Ages and moves every particle; forgets emitters not observed since the last step.
  void Step(float seconds);

  const std::vector<Particle>& Alive() const { return alive_; }

 private:
  struct Emitter {
    Ref<Node> node;
    int plays = 0;
    float pending = 0.0F;  // stream particles owed
    bool seen = false;
    glm::vec3 position{0.0F};
    const art::ParticleStyle* style = nullptr;
  };
  void Spawn(const art::ParticleStyle& style, glm::vec3 at);
  float Next();  // 0..1

  std::unordered_map<const Node*, Emitter> emitters_;
  std::unordered_map<std::uint32_t, art::ParticleStyle> styles_;
  std::vector<Particle> alive_;
  std::uint32_t state_ = 0x2545F491U;
};

}  // namespace cw::sdl
