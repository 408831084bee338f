#pragma once

#include "platform/Engine.h"

namespace cw {

// One wall piece, shared by the two tiles it separates.
class WallManager final : public Behaviour {
 public:
  void ChangeMaterialToTransparent();
  void ChangeMaterialToStandard();
  // Index by the side the wall closes: 0 hides the torch, 1 shows it where the
  // template placed it, 2 moves it to the other face and shows it.
  void ActivateTorch(int index);
  bool IsTransparent() const;

  // The torch and the bump's effect, built from their templates the first
  // time a wall needs them: most walls are never bumped.
  Node* Torch();
  Node* ParticleSystem();

  Ref<Node> torch1;
  bool isActive = false;  // a hero has bumped into this wall
  Ref<Node> particleSystem;
  const Template* torchTemplate = nullptr;
  const Template* particleTemplate = nullptr;
  Asset standardMaterial;
  Asset transparentMaterial;
};

}  // namespace cw
