#pragma once

#include "platform/Engine.h"

namespace cw {

// The resurrect offer after the hero's fall: a countdown while a video could
// bring the hero back; when it runs out or is closed, the run ends as a defeat.
class AnotherLifeManager final : public Behaviour {
 public:
  // Each showing starts the countdown and the dimming.
  void OnEnable() override;
  Routine startTimer();  // NOLINT(readability-identifier-naming): the offer's own name
  Routine BackgroundFadeout();
  void WatchVideo();
  void CloseButton();
  // Shows the end screen as a defeat.
  void OpenEndScreen();

  Ref<Node> dimming;  // the layer the offer sits on
  Ref<Node> timer;
  Ref<Node> watchVideoButton;
  int sec = 5;

 private:
  void Leave();
};

}  // namespace cw
