#pragma once

#include "platform/Engine.h"

namespace cw {

// The level's pause panel. The game's clock runs on while it is shown; only
// the board's camera stops taking input.
class PausePanelManager final : public Behaviour {
 public:
  void PauseButton();
  void ContinueButton();
  // Back to the menu; leaving a tutorial level ends the tutorial.
  void ExitButton();

  Ref<Node> pausePanel;
};

}  // namespace cw
