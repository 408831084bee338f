#pragma once

#include "platform/Engine.h"

namespace cw {

// The hero figures of a scene: each shows once its hero is owned (the Warrior always).
class HeroesManager final : public Behaviour {
 public:
  static HeroesManager* Instance();
  void Awake() override;
  void Start() override;

  // Shows the figure of every owned hero; a figure once shown stays.
  void SetHeroActive();

  Ref<Node> warrior, mage, ranger, barbarian, knight, thief;

 private:
  Routine WaitForPurchasing();
};

}  // namespace cw
