#pragma once

#include "platform/Engine.h"

namespace cw {

// The close button of one hint panel of the level screen.
class InfoPanelManager final : public Behaviour {
 public:
  enum class CloseAction { Close, CloseGhost, CloseAndShowWinScreen, CloseInMenu };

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
  // In the menu a hint may lead to the next of its chain; the last one hides the
  // backdrop and shows the panels the chain ends on.
  void CloseInfoPanelInMenu();
  // The press of the close button, by its action.
  void Close();

  Ref<Node> panel;  // the panel this button closes
  CloseAction action = CloseAction::Close;
  Ref<Node> nextInfoPanel, blockPanel, secondBlockPanel;
};

}  // namespace cw
