#pragma once

#include "platform/Engine.h"

namespace cw {

// The close button of one hint panel of the level screen.
class InfoPanelManager final : public Behaviour {
 public:
  enum class CloseAction { Close, CloseGhost, CloseAndShowWinScreen };

  void Awake() override;
  // Each time its panel shows, the close button is locked for a second, so a
  // tap meant for the board does not close the hint unread.
  void OnEnable() override;
  Routine LockBriefly();
  // Hides the panel; the shared backdrop goes when no panel is left on it.
  void CloseInfoPanel();
  // Closing the ghost hint of the second tutorial hands the turn to the ghost.
  void CloseGhostInfoPanel();
  void CloseInfoPanelAndShowWinScreen();

  Ref<Node> panel;  // the panel this button closes
  CloseAction action = CloseAction::Close;
};

}  // namespace cw
