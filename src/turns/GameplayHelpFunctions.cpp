/*
 * Answers the questions the turn rules ask about the board and carries out the small changes they
 * share: who plays next, what lies around a tile, what becomes visible and which hint is up. No
 * state is kept here between calls; it is read from and written to the current SceneController,
 * its grid, its heroes and the stored preferences. Where a function ends in CheckState, control
 * passes back into the turn engine before it returns, so the state and the heroes have to be ready
 * by then. A missing scene or hero gives false, -1 or null, or leaves things as they were.
 */
#include "turns/GameplayHelpFunctions.h"

#include <cmath>
#include <cstdlib>

#include "board/CameraZoomAndScroll.h"
#include "board/PlayerManager.h"
#include "core/GameController.h"
#include "platform/Ui.h"
#include "presentation/Translation.h"
#include "turns/GhostManager.h"
#include "turns/SceneController.h"
#include "turns/WallManager.h"

namespace cw::GameplayHelpFunctions {

namespace {
SceneController* Scene() { return SceneController::Instance(); }

PlayerManager* Active() {
  SceneController* scene = Scene();
  return scene != nullptr ? scene->ActivePlayer() : nullptr;
}
}  // namespace

// True for the tiles that share an edge with the active hero's tile: one coordinate equal, the
// other differing by exactly 1. From x 2, z 3 the tile at x 2, z 4 passes, x 3, z 4 fails as a
// diagonal, and the hero's own tile fails because both differences are 0. Walls are not looked at.
bool CheckAdjancedTiles(const TileManager& tile) {
  const PlayerManager* hero = Active();
  const TileManager* at = hero != nullptr ? hero->CurrentTile() : nullptr;
  if (at == nullptr) return false;
  return (tile.x == at->x && std::abs(tile.z - at->z) == 1) || (tile.z == at->z && std::abs(tile.x - at->x) == 1);
}

// More than a question when the active class is the thief: each unexplored trap found is also
// appended to tilesWithTrapsForThiefAbility and made visible. The list is not searched for
// duplicates, so a second call appends the same tiles again while they stay unexplored.
bool CheckAdjancedTilesForTraps(const TileManager& tile) {
  SceneController* scene = Scene();
  if (scene == nullptr) return false;
  const GameController* game = GameController::Instance();
  const bool thief = game != nullptr && game->currentPlayerClass == PlayerClass::Thief;
  bool found = false;
  // Walls do not stop the sensing.
  const int neighbours[4][2] = {{tile.z + 1, tile.x}, {tile.z, tile.x - 1}, {tile.z - 1, tile.x}, {tile.z, tile.x + 1}};
  // The loop goes on after the first hit because a thief has to uncover every trap around, not
  // just one.
  for (const auto& [row, column] : neighbours) {
    TileManager* next = scene->tilesMatrix.At(row, column);
    if (next == nullptr || !next->isTrap || next->isExplored) continue;
    found = true;
    if (thief) {
      scene->tilesWithTrapsForThiefAbility.emplace_back(next);
      MakeAllTrapsVisible(*next, true);
    }
  }
  return found;
}

// Looks for the tile the ghost started on, not the one it is on now, so the answer does not change
// when the ghost flies off.
bool CheckMinDistanceToGhost() {
  SceneController* scene = Scene();
  if (scene == nullptr || scene->currentActivePlayerIndex < 0 ||
      scene->currentActivePlayerIndex >= scene->playersCount) {
    return false;
  }
  const PlayerManager* hero = scene->ActivePlayer();
  const TileManager* at = hero != nullptr ? hero->CurrentTile() : nullptr;
  if (at == nullptr) return false;
  for (int a = -3; a <= 3; ++a) {
    // The row offset uses up part of the three steps: at a = -2 the reach is 1 and three columns
    // are tried, at a = 0 it is 3 and seven are. That makes a diamond of 25 tiles.
    const int reach = 3 - std::abs(a);
    for (int b = -reach; b <= reach; ++b) {
      const TileManager* t = scene->tilesMatrix.At(at->z + a, at->x + b);
      if (t != nullptr && t->isStartGhostTile) return true;
    }
  }
  return false;
}

// Gives the lowest living index, whoever is active. A result of -1 is what makes the turn start
// declare the run lost.
int GetAlivePlayer() {
  SceneController* scene = Scene();
  if (scene == nullptr) return -1;
  for (int i = 0; i < scene->playersCount && i < static_cast<int>(scene->playerManager.size()); ++i) {
    if (!scene->playerManager[static_cast<std::size_t>(i)]->isDead) return i;
  }
  return -1;
}

// Searches after the active index and does not wrap: with three heroes and index 1, just hero 2 is
// tried. So -1 means this cycle of hero turns is over, not that nobody is alive.
int GetNextActivePlayer() {
  SceneController* scene = Scene();
  if (scene == nullptr) return -1;
  for (int i = scene->currentActivePlayerIndex + 1;
       i < scene->playersCount && i < static_cast<int>(scene->playerManager.size()); ++i) {
    if (!scene->playerManager[static_cast<std::size_t>(i)]->isDead) return i;
  }
  return -1;
}

// Hero i has to stand on the start tile numbered i; another hero's start tile does not count. Dead
// heroes are tested as well, and an empty list gives true.
bool IsAllPlayersAtSpot() {
  SceneController* scene = Scene();
  if (scene == nullptr) return false;
  for (int i = 0; i < scene->playersCount && i < static_cast<int>(scene->playerManager.size()); ++i) {
    const TileManager* t = scene->playerManager[static_cast<std::size_t>(i)]->CurrentTile();
    if (t == nullptr || t->isStartPlayerTile != i) return false;
  }
  return true;
}

void ChoseNextPlayer() {
  SceneController* scene = Scene();
  if (scene == nullptr) return;
  const int next = GetNextActivePlayer();
  if (next == -1) {
    scene->currentState = GameState::GhostTurn;
  } else {
    scene->currentActivePlayerIndex = next;
  }
  scene->CheckState();
}

// Rejected draws come from the engine's shared generator too, so changing the order of the two
// draws or the tests below changes the numbers later callers get. The result can be null, on a
// board smaller than 2 or when no tile qualified, and callers have to check for it.
TileManager* GetRandomTileForTeleport(TileManager& currentTile, bool shouldBeSawTrap) {
  SceneController* scene = Scene();
  if (scene == nullptr || scene->size < 2) return nullptr;
  Random& random = scene->GetEngine().random;
  // Bounded: a pike trap is asked for by no caller, and there may be none.
  for (int attempt = 0; attempt < 100000; ++attempt) {
    const int row = random.Range(0, scene->size - 1);
    const int column = random.Range(0, scene->size - 1);
    TileManager* tile = scene->tilesMatrix.At(row, column);
    if (tile == nullptr) continue;
    if (tile == &currentTile) continue;  // a fresh draw, as a fresh call would make
    if (shouldBeSawTrap && !tile->isPikeTrap) continue;
    return tile;
  }
  scene->GetEngine().log.Warning("GetRandomTileForTeleport: no tile qualifies");
  return nullptr;
}

void MakeWallVisible(WallManager* wall) {
  if (wall == nullptr) return;
  wall->GetNode().SetActive(true);
  wall->ActivateTorch(0);
}

// A flag and its prop are tested together, so a tile without the prop is passed over. A trap takes
// precedence over a bonus on the same tile. visibleTrap follows `value` even when no prop was
// found; bonuses keep no such flag.
void MakeAllTrapsVisible(TileManager& tile, bool value) {
  if (tile.isTrap) {
    if (tile.isWebTrap && tile.web) {
      SetShown(tile.web, value);
    } else if (tile.isPikeTrap && tile.pikes) {
      SetShown(tile.pikes, value);
    } else if (tile.isPoisonDartsTrap && tile.poison) {
      Node& node = tile.GetNode();
      glm::vec3 p = node.LocalPosition();
      // These are fixed local heights, not offsets, so showing the same trap twice does not sink
      // the tile further.
      node.SetLocalPosition(glm::vec3(p.x, value ? -0.07F : 0.0F, p.z));
      if (Node* canvas = tile.canvas.Get()) {
        glm::vec3 c = canvas->LocalPosition();
        canvas->SetLocalPosition(glm::vec3(c.x, value ? 0.11F : 0.037F, c.z));
      }
      SetShown(tile.poison, value);
    } else if (tile.isPortalTrap && tile.portal) {
      SetShown(tile.portal, value);
    }
    tile.visibleTrap = value;
  } else if (tile.isBonus) {
    if (tile.isHealPotion && tile.potion) {
      SetShown(tile.potion, value);
    } else if (tile.isTorch && tile.torch) {
      SetShown(tile.torch, value);
    } else if (tile.isNullMagicScroll && tile.scroll) {
      SetShown(tile.scroll, value);
    } else if (tile.isAntidote && tile.antidote) {
      SetShown(tile.antidote, value);
    } else if (tile.isTileWithCoins && tile.coins) {
      SetShown(tile.coins, value);
    }
  }
}

void MakeAllVisible(TileManager& tile) {
  SceneController* scene = Scene();
  if (scene == nullptr) return;
  // The edge tests leave the board's outer walls alone: at z = 0 the bottom wall is skipped, at x
  // = size - 1 the right one.
  if (tile.z + 1 < scene->size) MakeWallVisible(tile.topWall.Get());
  if (tile.z > 0) MakeWallVisible(tile.botWall.Get());
  if (tile.x > 0) MakeWallVisible(tile.leftWall.Get());
  if (tile.x + 1 < scene->size) MakeWallVisible(tile.rightWall.Get());
  MakeAllTrapsVisible(tile, true);
  if (tile.isCurrentGhostTile && scene->ghostManager != nullptr) scene->ghostManager->MakeGhostVisible();
  if (tile.isCurrentTreasureTile) {
    // The message has to come before the treasure is shown, since its being hidden is what marks
    // this as the first find.
    if (!IsShown(scene->treasure)) scene->SetStateText("mess_task_panel_wizard_ability_found_treasure");
    SetShown(scene->treasure, true);
    if (tile.isStartGhostTile && tile.treasureOnTile) SetShown(tile.treasureOnTile, true);
  }
}

// Switching off reaches every tile, while switching on leaves out those already used for
// clairvoyance, so the highlight marks what the mage may still choose.
void LightupAllTiles(bool value) {
  SceneController* scene = Scene();
  if (scene == nullptr) return;
  for (int i = 0; i < scene->size; ++i) {
    for (int j = 0; j < scene->size; ++j) {
      TileManager* t = scene->tilesMatrix.At(i, j);
      if (t == nullptr) continue;
      if (!value) {
        t->LightupThisTile(false);
      } else if (!t->isClairvoyanceUsed) {
        t->LightupThisTile(true);
      }
    }
  }
}

void HideWeapon(bool hide) {
  PlayerManager* hero = Active();
  if (hero == nullptr) return;
  SetShown(hero->leftHandWeapon, !hide);
  SetShown(hero->rightHandWeapon, !hide);
}

// `hide` works both ways: true puts the weapons away and shows a torch, false does the reverse.
// `torch` picks the hand, true for the right, so the torch is put away with the same value it was
// taken out with.
void HideWeaponAndUseTorch(bool hide, bool torch) {
  HideWeapon(hide);
  PlayerManager* hero = Active();
  if (hero == nullptr) return;
  SetShown(torch ? hero->rightHandTorch : hero->leftHandTorch, hide);
}

void RemovePoison() {
  PlayerManager* hero = Active();
  if (hero == nullptr) return;
  hero->isPoisoned = false;
  hero->poisonStatus = 0;
  hero->ChangeInventorySize();
  SetShown(hero->poisonImage, false);
}

void ResurrectPlayer() {
  SceneController* scene = Scene();
  if (scene == nullptr || scene->playerManager.empty()) return;
  // The end of a run lowers the time scale to 1 but leaves isSpeedUp set, so the player's double
  // speed is restored from that flag.
  if (scene->isSpeedUp) scene->GetEngine().SetTimeScale(2.0F);
  PlayerManager* hero = scene->playerManager[0];
  // Must be cleared before CheckState: the turn start looks for a living hero, and with this one
  // still dead it would pass over him or end the run again.
  hero->isDead = false;
  hero->MovementRate(4);
  hero->CurrentStep(0);
  hero->GetNode().SetActive(true);
  scene->outcome = RunOutcome::Running;
  scene->currentState = GameState::StartPlayersTurn;
  SetCameraZoomAndScroll(true);
  scene->CheckState();
}

void SetCameraZoomAndScroll(bool value) {
  if (CameraZoomAndScroll* camera = CameraZoomAndScroll::Instance()) camera->enabled = value;
}

void ShowDialog(std::string_view text, std::string_view buttonText) {
  // The main menu's dialog arrives with the menus; in a level the turn engine's.
  if (SceneController* scene = Scene()) scene->ShowDialogPanel(text, buttonText);
}

// A hint is shown once per stored key, except that alwaysShowInTutorial repeats it in level 0. The
// key is stored before the panel is looked up, so a hint that has to wait already counts as shown.
// `checkState` runs the turn engine whether or not a hint appeared.
void ShowTutorial(const Ref<Node>& infoPanel, std::string_view key, bool checkState, bool alwaysShowInTutorial) {
  SceneController* scene = Scene();
  if (scene == nullptr) return;
  Preferences& prefs = scene->GetEngine().Prefs();
  // Once the end screen is up a hint would only cover it; it waits for another run.
  if (scene->showEndScreen) {
    if (checkState) scene->CheckState();
    return;
  }
  if ((alwaysShowInTutorial && scene->currentLevelID == 0) || !prefs.HasKey(key)) {
    prefs.SetString(key, "true");
    if (Node* panel = infoPanel.Get()) {
      Node* backdrop = scene->backgroundInfoPanel.Get();
      bool another = false;
      if (backdrop != nullptr && panel->Parent() == backdrop) {
        // The panel itself is left out of the search, since it may be open already; just another
        // active child of the backdrop makes it wait.
        for (Node* child : backdrop->Children()) another = another || (child != panel && child->ActiveSelf());
      }
      if (another) {
        // One hint at a time: this one follows when the one up is closed.
        if (std::find(scene->queuedInfoPanels.begin(), scene->queuedInfoPanels.end(), infoPanel) ==
            scene->queuedInfoPanels.end()) {
          // Reached when the hint is not waiting yet, so one asked for twice keeps its first place
          // in the queue.
          scene->queuedInfoPanels.push_back(infoPanel);
        }
      } else {
        ShowInfoPanelNow(*scene, *panel);
      }
    }
  }
  if (checkState) scene->CheckState();
}

void ShowInfoPanelNow(SceneController& scene, Node& panel) {
  Node* backdrop = scene.backgroundInfoPanel.Get();
  if (backdrop != nullptr && panel.Parent() == backdrop) backdrop->SetActive(true);
  // Gestures are taught as the player makes them: wheel and right-drag where a mouse is.
  const bool mouse = scene.GetEngine().pointer.mousePresent && scene.GetEngine().pointer.touches.empty();
  for (const char* part : {"Title", "Body"}) {
    if (Node* text = panel.FindChild(part); text != nullptr && text->GetUi() != nullptr) {
      std::string textKey = text->GetUi()->key;
      const bool gesture = textKey == "zoomInfoPanel_body" || textKey == "scrollInfoPanel_body";
      // With a mouse and no touch, zoomInfoPanel_body becomes zoomInfoPanel_body_mouse; titles and
      // other bodies keep their key.
      GetTranslatedText(text, mouse && gesture ? textKey + "_mouse" : textKey);
    }
  }
  panel.SetAsLastSibling();  // the newest hint lies on top, where its close button is pressed
  panel.SetActive(true);
  // Remembered so that the end screen can close what is still open.
  scene.shownInfoPanels.emplace_back(panel);
}

bool ShowNextQueuedInfoPanel(SceneController& scene) {
  // Entries whose node is gone are dropped and the next is tried, so false also means the queue is
  // now empty.
  while (!scene.queuedInfoPanels.empty()) {
    const Ref<Node> next = scene.queuedInfoPanels.front();
    scene.queuedInfoPanels.erase(scene.queuedInfoPanels.begin());
    if (Node* panel = next.Get()) {
      ShowInfoPanelNow(scene, *panel);
      return true;
    }
  }
  return false;
}

}  // namespace cw::GameplayHelpFunctions
