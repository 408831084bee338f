/*
 * Simulates short-lived particles for the scene's effect emitters. Each frame, Observe has to be
 * called for every emitter shown, then Step once: Step forgets emitters not observed since the
 * previous one. Bursts spawn in Observe when the play count grows, streams in Step. Particles
 * point to cached styles, not to their emitter, so they live on after it is forgotten.
 */
#include "platform/sdl/Particles.h"

#include <algorithm>
#include <cmath>

namespace cw::sdl {

namespace {
constexpr std::size_t kMaxParticles = 4096;  // a frame's worth of everything at once, with room
}

// An xorshift generator, whose state must never be zero or it would stay zero. The top 24 bits fit
// a float exactly, so the result lies in 0 up to but not including 1.
float Particles::Next() {
  state_ ^= state_ << 13U;
  state_ ^= state_ >> 17U;
  state_ ^= state_ << 5U;
  return static_cast<float>(state_ >> 8U) / 16777216.0F;
}

void Particles::Observe(const Node& node, const Effect& effect, glm::vec3 position) {
  auto [it, isNew] = emitters_.try_emplace(&node);
  Emitter& e = it->second;
  if (isNew || e.node.Get() != &node) {
    // A fresh emitter (or a new node at a reused address) bursts for the plays it already has.
    e = Emitter{};
    e.node = Ref<Node>(const_cast<Node*>(&node));
    e.plays = 0;
    if (effect.kind.IsSet()) {
      auto styleIt = styles_.find(effect.kind.Id());
      if (styleIt == styles_.end()) {
        if (auto style = art::FindParticleStyle(effect.kind.Name())) {
          styleIt = styles_.emplace(effect.kind.Id(), *style).first;
        }
      }
      if (styleIt != styles_.end()) e.style = &styleIt->second;
    }
  }
  e.seen = true;
  e.position = position;
  if (e.style == nullptr) return;
  // However far the count has grown, there is one burst: going from 0 to 3 spawns style.count
  // particles, not three times as many.
  if (effect.plays > e.plays && !e.style->loop) {
    for (int i = 0; i < e.style->count; ++i) Spawn(*e.style, position);
  }
  e.plays = effect.plays;
}

void Particles::Spawn(const art::ParticleStyle& style, glm::vec3 at) {
  // At the cap new particles are dropped; those alive are left alone.
  if (alive_.size() >= kMaxParticles) return;
  Particle p;
  p.style = &style;
  const float angle = Next() * 6.2831853F;
  if (style.inward) {
    const glm::vec3 rim(std::cos(angle), 0.0F, std::sin(angle));
    p.position = at + style.offset + rim * style.radius + glm::vec3(0.0F, 0.08F * (Next() - 0.5F), 0.0F);
    p.velocity = -rim * style.speed * (0.85F + 0.3F * Next());
    p.sizeJitter = 0.8F + 0.4F * Next();
    p.age = 0.0F;
    alive_.push_back(p);
    return;
  }
  // The square root spreads particles evenly over the disc: a draw of 0.25 gives half the radius,
  // which encloses a quarter of the area.
  const float r = style.radius * std::sqrt(Next());
  p.position = at + style.offset + glm::vec3(std::cos(angle) * r, 0.0F, std::sin(angle) * r);
  // Directions over the upper half sphere, narrowed towards straight up by the spread.
  const float theta = Next() * 6.2831853F;
  const float tilt = style.spread * Next() * 1.5707963F;
  const glm::vec3 dir(std::sin(tilt) * std::cos(theta), std::cos(tilt), std::sin(tilt) * std::sin(theta));
  p.velocity = dir * style.speed * (0.6F + 0.8F * Next());
  p.sizeJitter = 0.7F + 0.6F * Next();
  p.age = 0.0F;
  alive_.push_back(p);
}

void Particles::Step(float seconds) {
  for (auto it = emitters_.begin(); it != emitters_.end();) {
    Emitter& e = it->second;
    if (!e.seen || !e.node) {
      it = emitters_.erase(it);
      continue;
    }
    if (e.style != nullptr && e.style->loop) {
      const Node* node = e.node.Get();
      const Effect* effect = node != nullptr ? node->GetEffect() : nullptr;
      if (effect != nullptr && effect->playing) {
        // Fractions carry over between frames. With count 20 and lifetime 2, a step of 0.05 s owes
        // 0.5, so one particle appears every second step. The floor on the lifetime avoids
        // dividing by zero.
        e.pending += seconds * static_cast<float>(e.style->count) / std::max(e.style->lifetime, 0.05F);
        while (e.pending >= 1.0F) {
          Spawn(*e.style, e.position);
          e.pending -= 1.0F;
        }
      }
    }
    e.seen = false;
    ++it;
  }
  for (Particle& p : alive_) {
    p.age += seconds;
    p.velocity.y -= p.style->gravity * seconds;
    p.position += p.velocity * seconds;
  }
  std::erase_if(alive_, [](const Particle& p) { return p.age >= p.style->lifetime; });
}

}  // namespace cw::sdl
