#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "board/TapPicking.h"
#include "platform/Engine.h"

namespace cw {

// The board camera: its height is the zoom (3 to 8 units), with a pitch from
// 60 to 80 degrees and scroll limits that narrow as it rises, so that at the
// top the whole board is framed. Mouse wheel or pinch zooms; a right-button or
// one-finger drag scrolls; the game centres it on the hero or the ghost.
class CameraZoomAndScroll final : public Behaviour {
 public:
  static CameraZoomAndScroll* Instance();
  void Awake() override;
  void Start() override;
  void Update() override;

  // After `time` seconds centre on `target`, or with none on the subject of the
  // turn: the active hero in hero turns, the visible ghost in the ghost's turn.
  void CenterOnTarget(double time, Node* target);
  // The same without counting it as a request (the ghost's own follow-ups); nothing when nothing is drawn.
  void Follow(double time, Node* target);
  Routine CenterOnTargetCoroutine(double time, Ref<Node> target);
  Routine SetNewPosition(glm::vec3 targetPos, glm::vec3 smoothPos);
  // A glide from where the camera is; when nothing is drawn, straight to where it would end.
  void GlideTo(glm::vec3 target);

  // The whole board at once, below the HUD's top band and clear of its corners: the start tile
  // is chosen from there. The first centring afterwards comes down to `playHeight`.
  void ShowWholeBoard();
  // Where the camera frames a board of side `size` whole, seen with `view`'s pitch and screen.
  static glm::vec3 WholeBoardPosition(const CameraView& view, int size, float playHeight);
  bool overview = false;
  float playHeight = 4.2F;  // the height a run is played from: a hero large enough to read on a phone

  // The straight-line blend between a value at the lowest and at the highest height.
  float Blend(float atLowest, float atHighest, float height) const;
  void RefreshLimits(float height);
  void Scroll(glm::vec2 delta);

  int TOUCH_DELTA = 16;  // NOLINT: the field's name
  float minScale = 3.0F, maxScale = 8.0F;
  float minAngle = 60.0F, maxAngle = 80.0F;
  float minXaxis = 3.0F, maxXaxis = 3.0F;
  float minXaxisMin = 0.0F, minXaxisMax = 3.0F;
  float maxXaxisMin = 6.0F, maxXaxisMax = 3.0F;
  float minZaxis = 2.0F, maxZaxis = 2.0F;
  float maxZaxisMin = 4.0F, maxZaxisMax = 2.0F;
  float panSpeed = 18.0F;
  glm::vec2 mouseOrigin{0.0F};
  glm::vec2 touchOrigin{0.0F};
  glm::vec3 cameraOrigin{0.0F};
  bool isPanning = false;
  int size = 8;  // the board side, from the turn engine at the first frame

  int centreRequests = 0;    // requests made
  int centresDone = 0;       // requests that found something to centre on
  glm::vec3 lastGoal{0.0F};  // where the last one pointed the camera

 private:
  glm::vec3 Clamped(glm::vec3 p) const;
  void SetHeight(glm::vec3 p, float height);
};

// The main menu's camera comes closer on screens narrower than about 16:9.
class MainMenuCameraController final : public Behaviour {
 public:
  void Start() override;
};

// Drifts the fog's texture over the board, a little every frame.
class FogAnimationScript final : public Behaviour {
 public:
  void Awake() override { WantUpdatesWhenDrawn(); }
  void Update() override;
};

}  // namespace cw
