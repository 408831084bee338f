#pragma once

#include <string>

#include "board/TileManager.h"
#include "platform/Engine.h"

namespace cw {

// The ghost: asleep on the treasure until a hero comes within three steps,
// then it flies towards its target on its own turns, through walls.
class GhostManager final : public Behaviour {
 public:
  void Start() override;

  void MakeGhostVisible();
  void GhostWokeUp();
  TileManager* CurrentTile() const { return currentTile.Get(); }
  void CurrentTile(TileManager* tile) { currentTile = tile; }

  bool isGhostActive = false;
  bool isGhostVisible = false;
  int ghostPower = 0;
  int ghostSpeed = 1;
  int currentStep = 0;
  Ref<Node> ghostIcon;       // its parent is the ghost's icon group
  Ref<Node> backgroundIcon;  // the ghost's turn marker
  const Template* awakeParticle = nullptr;
  std::string flyAnimationTrigger, atackAnimationTrigger, awakeAnimationTrigger;
  Ref<Node> ghostModel;  // its renderer is off until the ghost is seen
  Ref<TileManager> currentTile;
};

}  // namespace cw
