#include "board/CameraZoomAndScroll.h"

#include "turns/SceneController.h"

namespace cw {

CameraZoomAndScroll* CameraZoomAndScroll::Instance() { return Engine::CurrentInstance<CameraZoomAndScroll>(); }

void CameraZoomAndScroll::Awake() { GetEngine().SetInstance(this); }

void CameraZoomAndScroll::CenterOnTarget(double time, Node* target) {
  ++centreRequests;
  StartRoutine(CenterOnTargetCoroutine(time, target));
}

Routine CameraZoomAndScroll::CenterOnTargetCoroutine(double time, Ref<Node> target) {
  co_await Wait(time);
  if (Node* t = target.Get()) {
    const glm::vec3 p = t->Position();
    lastGoal = glm::vec3(p.x - 0.5F, 0.0F, p.z - 1.5F);
    ++centresDone;
    co_return;
  }
  const SceneController* scene = SceneController::Instance();
  if (scene == nullptr) co_return;
  const TileManager* tile = scene->CentringTile();
  if (tile == nullptr) co_return;  // nothing to show: the camera stays
  lastGoal = glm::vec3(static_cast<float>(tile->x) - 0.5F, 0.0F, static_cast<float>(tile->z) - 1.5F);
  ++centresDone;
}

}  // namespace cw
