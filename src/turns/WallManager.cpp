/*
 * Switches a wall piece between its standard and transparent look and shows or hides its torch.
 * The torch and the particle effect are instantiated under the wall's node on first request, and
 * later requests return the same node while its handle stays set. ActivateTorch ties these
 * together: material first, then collider, then torch.
 */
#include "turns/WallManager.h"

namespace cw {

void WallManager::ChangeMaterialToTransparent() {
  if (Renderer* r = GetNode().GetRenderer()) r->material = transparentMaterial;
}

void WallManager::ChangeMaterialToStandard() {
  if (Renderer* r = GetNode().GetRenderer()) r->material = standardMaterial;
}

bool WallManager::IsTransparent() const {
  const Renderer* r = GetNode().GetRenderer();
  return r != nullptr && r->material == transparentMaterial;
}

Node* WallManager::Torch() {
  if (!torch1 && torchTemplate != nullptr) torch1 = GetEngine().Instantiate(*torchTemplate, GetNode());
  return torch1.Get();
}

Node* WallManager::ParticleSystem() {
  if (!particleSystem && particleTemplate != nullptr) {
    particleSystem = GetEngine().Instantiate(*particleTemplate, GetNode());
  }
  return particleSystem.Get();
}

void WallManager::ActivateTorch(int index) {
  // A see-through wall keeps its look here; one with any other material is set to standard.
  if (!IsTransparent()) ChangeMaterialToStandard();
  GetEngine().EnableCollider(GetNode());  // from now on it can hide the hero from the camera
  if (index == 0 && !torch1) return;      // a torch never built is already out
  Node* torch = Torch();
  if (torch == nullptr) return;
  switch (index) {
    case 0:
      torch->SetActive(false);
      break;
    case 1:
      torch->SetActive(true);
      break;
    case 2:
      torch->SetLocalEuler(glm::vec3(0.0F));
      torch->SetLocalPosition(glm::vec3(-0.5F, 0.5F, 0.1F));
      torch->SetActive(true);
      break;
    default:
      break;
  }
}

}  // namespace cw
