#include "board/CameraZoomAndScroll.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "board/TapPicking.h"
#include "platform/Ui.h"
#include "turns/GameplayHelpFunctions.h"
#include "turns/SceneController.h"

namespace cw {

namespace {
float Length(glm::vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float Length(glm::vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

void ShowScrollHint() {
  if (SceneController* scene = SceneController::Instance()) {
    GameplayHelpFunctions::ShowTutorial(scene->scrollInfoPanel, "scrollInfoPanelShown", false, false);
  }
}
}  // namespace

CameraZoomAndScroll* CameraZoomAndScroll::Instance() { return Engine::CurrentInstance<CameraZoomAndScroll>(); }

void CameraZoomAndScroll::Awake() {
  GetEngine().SetInstance(this);
  WantUpdatesWhenDrawn();  // it answers the pointer, which only a window fills
}

float CameraZoomAndScroll::Blend(float atLowest, float atHighest, float height) const {
  return (maxScale * atLowest - minScale * atHighest + (atHighest - atLowest) * height) / (maxScale - minScale);
}

void CameraZoomAndScroll::RefreshLimits(float height) {
  minXaxis = Blend(minXaxisMin, minXaxisMax, height);
  maxXaxis = Blend(maxXaxisMin, maxXaxisMax, height);
  // A portrait screen sees a narrow strip of the board: the camera may go over every column.
  if (const glm::vec2 screen = GetEngine().screenSize; screen.x < screen.y) {
    minXaxis = std::min(minXaxis, -0.5F);
    maxXaxis = std::max(maxXaxis, static_cast<float>(size) - 1.5F);
  }
  maxZaxis = Blend(maxZaxisMin, maxZaxisMax, height);
  minZaxis = 0.1F * (height - 3.0F) * (height - 3.0F) - 0.5F;
  GetNode().SetLocalEuler(glm::vec3(Blend(minAngle, maxAngle, height), 0.0F, 0.0F));
}

glm::vec3 CameraZoomAndScroll::Clamped(glm::vec3 p) const {
  return {std::clamp(p.x, minXaxis, maxXaxis), std::clamp(p.y, minScale, maxScale),
          std::clamp(p.z, minZaxis, maxZaxis)};
}

void CameraZoomAndScroll::Start() {
  if (const SceneController* scene = SceneController::Instance()) size = scene->size;
  const auto s = static_cast<float>(size);
  maxXaxisMin = s - 2.0F;
  maxZaxisMin = s - 4.0F;
  maxZaxis = maxZaxisMax = std::max(2.0F, s - 6.0F);
  const float c = (s - 8.0F) * 0.5F + 3.0F;
  minXaxis = minXaxisMax = maxXaxis = maxXaxisMax = c;
  const float y = GetNode().Position().y;
  RefreshLimits(y);
  GetNode().SetPosition(glm::vec3(minXaxis, y, minZaxis));
  const SceneController* scene = SceneController::Instance();
  if (scene != nullptr && scene->currentState == GameState::SetPlayersStartPoint) {
    ShowWholeBoard();
    return;
  }
  const glm::vec3 middle(std::clamp(s * 0.5F - 1.0F, minXaxis, maxXaxis), std::clamp(y, minScale, maxScale),
                         std::clamp(s * 0.5F - 2.0F, minZaxis, maxZaxis));
  GlideTo(middle);
}

void CameraZoomAndScroll::ShowWholeBoard() {
  // The pitch of the play height, so coming down to it later is a glide and not a tilt.
  CameraView view;
  view.pitchDegrees = Blend(minAngle, maxAngle, playHeight);
  view.screenSize = GetEngine().screenSize;
  StopAllRoutines();
  overview = true;
  GetNode().SetPosition(WholeBoardPosition(view, size, playHeight));
  GetNode().SetLocalEuler(glm::vec3(view.pitchDegrees, 0.0F, 0.0F));
}

glm::vec3 CameraZoomAndScroll::WholeBoardPosition(const CameraView& view, int size, float playHeight) {
  // The search below costs thousands of projections, and every run of a board size asks the same
  // question: the last answers are kept (per thread, as the simulator runs boards on many).
  struct Answer {
    glm::vec2 screen{0.0F};
    float pitch = 0.0F;
    float playHeight = 0.0F;
    int size = -1;
    glm::vec3 position{0.0F};
  };
  thread_local std::array<Answer, 4> answers{};
  thread_local std::size_t nextAnswer = 0;
  for (const Answer& a : answers) {
    if (a.size == size && a.screen == view.screenSize && a.pitch == view.pitchDegrees && a.playHeight == playHeight) {
      return a.position;
    }
  }
  const float w = view.screenSize.x;
  const float h = view.screenSize.y;
  const float px = h / ReferenceScreen(view.screenSize).y;  // the HUD's pixels per reference pixel
  const float top = h - 118.0F * px, bottom = 10.0F * px;
  const float farLeft = 232.0F * px, farRight = w - 150.0F * px;  // past the hero's and the ghost's corners
  const auto s = static_cast<float>(size);
  // Tile [i][j] covers x from j - 1 to j and z from i to i + 1.
  const glm::vec3 nearLeft(-1.0F, 0.0F, 0.0F), nearRight(s - 1.0F, 0.0F, 0.0F);
  const glm::vec3 farLeftCorner(-1.0F, 0.0F, s), farRightCorner(s - 1.0F, 0.0F, s);
  CameraView probe = view;
  const auto screenY = [&](glm::vec3 p) {
    const auto at = WorldToScreen(probe, p);
    return at ? at->y : -1e9F;
  };
  glm::vec3 best(s * 0.5F - 1.0F, 20.0F, -8.0F);
  for (float height = playHeight; height <= 30.0F; height += 0.05F) {
    probe.position = glm::vec3(s * 0.5F - 1.0F, height, 0.0F);
    // Moving the camera on along z moves the board down the screen: centre it in the band.
    float lo = -40.0F, hi = s + 10.0F;
    for (int i = 0; i < 40; ++i) {
      probe.position.z = 0.5F * (lo + hi);
      const float middle = 0.5F * (screenY(farLeftCorner) + screenY(nearLeft));
      (middle > 0.5F * (top + bottom) ? lo : hi) = probe.position.z;
    }
    const auto a = WorldToScreen(probe, nearLeft), b = WorldToScreen(probe, nearRight);
    const auto c = WorldToScreen(probe, farLeftCorner), d = WorldToScreen(probe, farRightCorner);
    if (!a || !b || !c || !d) continue;
    if (a->y >= bottom && a->x >= 0.0F && b->x <= w && c->y <= top && c->x >= farLeft && d->x <= farRight) {
      best = probe.position;
      break;
    }
  }
  answers[nextAnswer] = {view.screenSize, view.pitchDegrees, playHeight, size, best};
  nextAnswer = (nextAnswer + 1) % answers.size();
  return best;
}

void CameraZoomAndScroll::SetHeight(glm::vec3 p, float height) {
  overview = false;
  // The x and z limits are those before the change; the new height's follow.
  GetNode().SetPosition(glm::vec3(std::clamp(p.x, minXaxis, maxXaxis), std::clamp(height, minScale, maxScale),
                                  std::clamp(p.z, minZaxis, maxZaxis)));
  RefreshLimits(GetNode().Position().y);
}

void CameraZoomAndScroll::Scroll(glm::vec2 delta) {
  overview = false;
  const float y = GetNode().Position().y;
  const float k = panSpeed * (8.0F - y) + 52.0F;  // pixels per unit
  GetNode().SetPosition(glm::vec3(std::clamp(cameraOrigin.x - delta.x / k, minXaxis, maxXaxis), y,
                                  std::clamp(cameraOrigin.z - delta.y / k, minZaxis, maxZaxis)));
}

void CameraZoomAndScroll::Update() {
  const PointerState& input = GetEngine().pointer;
  // Read where it is needed only: most frames have no pointer at all (and a run drawn by nothing never).
  if (input.mousePresent) {
    if (input.wheel != 0.0F) {
      ShowScrollHint();
      const glm::vec3 p = GetNode().Position();
      SetHeight(p, p.y - input.wheel);
    }
    if (input.rightButtonDown) {
      mouseOrigin = input.position;
      cameraOrigin = GetNode().Position();
      isPanning = true;
    }
    if (!input.rightButtonHeld) {
      isPanning = false;
      return;
    }
    if (!isPanning) return;
    Scroll(input.position - mouseOrigin);
    return;
  }
  const auto& touches = input.touches;
  if (touches.size() == 2) {
    const glm::vec3 p = GetNode().Position();
    const Touch& t0 = touches[0];
    const Touch& t1 = touches[1];
    if (t0.phase == Touch::Phase::Moved && t1.phase == Touch::Phase::Moved) {
      const glm::vec2 p0 = t0.position - t0.deltaPosition;
      const glm::vec2 p1 = t1.position - t1.deltaPosition;
      const auto delta = static_cast<float>(TOUCH_DELTA);
      if (p0.x * p0.x + p0.y * p0.y > delta || p1.x * p1.x + p1.y * p1.y > delta) {
        const float d1 = Length(t0.position - t1.position);
        const float d0 = Length(p0 - p1);
        SetHeight(p, p.y + (d1 - d0) * -0.01F);  // spreading the fingers lowers the camera
      }
    } else if ((t1.phase == Touch::Phase::Ended || t0.phase == Touch::Phase::Ended) && p.y > 4.0F) {
      ShowScrollHint();
    }
  }
  if (touches.size() != 1) return;
  const Touch& touch = touches[0];
  if (touch.phase == Touch::Phase::Began) {
    touchOrigin = touch.position;
    cameraOrigin = GetNode().Position();
  }
  if (touch.phase == Touch::Phase::Moved) Scroll(touch.position - touchOrigin);
}

namespace {
// One frame of a glide: per frame, not per second; it stops short of the target, as a glide does.
bool GlideOn(glm::vec3 target, glm::vec3& at) {
  if (Length(target - at) <= 0.1F) return false;
  at = at + (target - at) * 0.05F;
  return true;
}
}  // namespace

void CameraZoomAndScroll::GlideTo(glm::vec3 target) {
  if (GetEngine().isDrawn) {
    StartRoutine(SetNewPosition(target, GetNode().Position()));  // several glides may run at once
    return;
  }
  // Unseen, the camera is put where the glide would end, without a routine a frame: the window
  // that takes over a fast-forwarded run finds it there.
  glm::vec3 at = GetNode().Position();
  bool moved = false;
  while (GlideOn(target, at)) moved = true;
  if (moved) GetNode().SetPosition(at);
}

Routine CameraZoomAndScroll::SetNewPosition(glm::vec3 targetPos, glm::vec3 smoothPos) {
  while (GlideOn(targetPos, smoothPos)) {
    GetNode().SetPosition(smoothPos);
    co_await NextFrame();
  }
}

void CameraZoomAndScroll::CenterOnTarget(double time, Node* target) {
  ++centreRequests;
  Follow(time, target);
}

void CameraZoomAndScroll::Follow(double time, Node* target) {
  // Unseen, the camera need not follow at all: a window that takes over such a run centres it.
  if (!GetEngine().isDrawn) return;
  StartRoutine(CenterOnTargetCoroutine(time, target));
}

Routine CameraZoomAndScroll::CenterOnTargetCoroutine(double time, Ref<Node> target) {
  co_await Wait(time);
  float y = GetNode().Position().y;
  if (overview) {
    // Down from the whole board to where the run is played, in one glide.
    overview = false;
    RefreshLimits(playHeight);
    y = playHeight;
  }
  glm::vec3 goal;
  if (Node* t = target.Get()) {
    const glm::vec3 p = t->Position();
    goal = glm::vec3(p.x - 0.5F, y, p.z - 1.5F);
  } else {
    const SceneController* scene = SceneController::Instance();
    const TileManager* tile = scene != nullptr ? scene->CentringTile() : nullptr;
    if (tile == nullptr) co_return;  // nothing to show: the camera stays
    goal = glm::vec3(static_cast<float>(tile->x) - 0.5F, y, static_cast<float>(tile->z) - 1.5F);
  }
  goal = Clamped(goal);
  lastGoal = goal;
  ++centresDone;
  GlideTo(goal);
}

void MainMenuCameraController::Start() {
  const glm::vec2 screen = GetEngine().screenSize;
  if (screen.y <= 0.0F || screen.x / screen.y >= 1.7582417F) return;
  Node& camera = GetNode();
  const glm::vec3 p = camera.Position();
  camera.SetPosition(glm::vec3(p.x, p.y, 4.0F));
  const glm::vec3 e = camera.LocalEuler();
  camera.SetLocalEuler(glm::vec3(10.0F, e.y, e.z));
}

void FogAnimationScript::Update() {
  if (Renderer* r = GetNode().GetRenderer()) r->textureOffset += glm::vec2(0.0005F, 0.0001F);
}

}  // namespace cw
