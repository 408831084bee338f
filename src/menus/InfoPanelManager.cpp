/*
 * Closes hint panels and passes control to whatever follows the hint. Close picks one of four
 * paths by the button's action; the ghost and win paths run CloseInfoPanel first and then change
 * the run's state through SceneController, while the menu path follows its own chain of panels.
 */
#include "menus/InfoPanelManager.h"

#include "platform/Ui.h"
#include "presentation/AudioManager.h"
#include "turns/GameplayHelpFunctions.h"
#include "turns/SceneController.h"

namespace cw {

// A panel set by the layout is kept; otherwise the button closes its parent node.
void InfoPanelManager::Awake() {
  if (!panel && GetNode().Parent() != nullptr) panel = GetNode().Parent();
}

void InfoPanelManager::OnEnable() { StartRoutine(LockBriefly()); }

Routine InfoPanelManager::LockBriefly() {
  UiElement* button = GetNode().GetUi();
  // Without a UI element there is nothing to lock, so the routine ends before its wait.
  if (button == nullptr) co_return;
  button->interactable = false;
  co_await Wait(1.0);
  button->interactable = true;
}

void InfoPanelManager::CloseInfoPanel() {
  AudioManager::PlayButtonClick();
  if (Node* p = panel.Get()) p->SetActive(false);
  SceneController* scene = SceneController::Instance();
  Node* backdrop = scene != nullptr ? scene->backgroundInfoPanel.Get() : nullptr;
  if (backdrop == nullptr) return;
  for (Node* child : backdrop->Children()) {
    if (child->ActiveSelf()) return;  // another hint is still up
  }
  // A queued hint takes the place of the closed one and needs the backdrop, which therefore stays
  // on.
  if (GameplayHelpFunctions::ShowNextQueuedInfoPanel(*scene)) return;
  backdrop->SetActive(false);
}

void InfoPanelManager::CloseGhostInfoPanel() {
  CloseInfoPanel();
  if (SceneController* scene = SceneController::Instance()) {
    scene->currentState = GameState::GhostTurn;
    scene->CheckState();
  }
}

void InfoPanelManager::CloseInfoPanelAndShowWinScreen() {
  CloseInfoPanel();
  SceneController* scene = SceneController::Instance();
  if (scene == nullptr) return;
  // State and outcome are both set before CheckState, which acts on them.
  scene->currentState = GameState::End;
  scene->outcome = RunOutcome::Won;
  scene->CheckState();
}

void InfoPanelManager::CloseInfoPanelInMenu() {
  AudioManager::PlayButtonClick();
  Node* p = panel.Get();
  if (p == nullptr) return;
  p->SetActive(false);
  // The early return keeps the backdrop up under the next hint.
  if (nextInfoPanel) {
    SetShown(nextInfoPanel, true);
    return;
  }
  if (Node* backdrop = p->Parent()) backdrop->SetActive(false);
  if (blockPanel) {
    SetShown(blockPanel, true);
    if (secondBlockPanel) SetShown(secondBlockPanel, true);
  }
}

void InfoPanelManager::Close() {
  switch (action) {
    case CloseAction::Close:
      return CloseInfoPanel();
    case CloseAction::CloseGhost:
      return CloseGhostInfoPanel();
    case CloseAction::CloseAndShowWinScreen:
      return CloseInfoPanelAndShowWinScreen();
    case CloseAction::CloseInMenu:
      return CloseInfoPanelInMenu();
  }
}

}  // namespace cw
