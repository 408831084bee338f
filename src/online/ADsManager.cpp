#include "online/ADsManager.h"

namespace cw {

ADsManager* ADsManager::Instance() { return Engine::CurrentInstance<ADsManager>(); }

void ADsManager::Awake() {
  // Registers itself when none is registered; later copies stay (they hold no state of their own).
  if (Instance() == nullptr) GetEngine().SetInstance(this);
}

bool ADsManager::RewardedVideoLoaded(RewardType type) {
  const ADsManager* ads = Instance();
  return ads != nullptr && ads->IsLoaded(type);
}

bool ADsManager::IsLoaded(RewardType /*type*/) const { return false; }

}  // namespace cw
