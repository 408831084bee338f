#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

#include "platform/Engine.h"

namespace cw {

// The board camera. Zoom, scroll and the glide arrive with the window; for now
// the centring requests are kept so that the rules can be checked headless.
class CameraZoomAndScroll final : public Behaviour {
 public:
  static CameraZoomAndScroll* Instance();
  void Awake() override;

  // After `time` seconds centre on `target`, or with none on the subject of the
  // turn: the active hero in hero turns, the visible ghost in the ghost's turn.
  void CenterOnTarget(double time, Node* target);
  Routine CenterOnTargetCoroutine(double time, Ref<Node> target);

  int centreRequests = 0;    // requests made
  int centresDone = 0;       // requests that found something to centre on
  glm::vec3 lastGoal{0.0F};  // where the last one pointed the camera
};

}  // namespace cw
