#pragma once

#include <string_view>

#include "board/TileManager.h"
#include "platform/Engine.h"

namespace cw {

class WallManager;

// Stateless operations shared by the rules of a run; they read the running
// turn engine and its grid, and act on the active hero.
namespace GameplayHelpFunctions {

bool CheckAdjancedTiles(const TileManager& tile);
bool CheckAdjancedTilesForTraps(const TileManager& tile);
bool CheckMinDistanceToGhost();
// Whether two points are within a hundredth of each other; inline, as walks ask it every frame.
inline bool CheckForMinDistance(glm::vec3 fromPosition, glm::vec3 toPosition) {
  const glm::vec3 d = toPosition - fromPosition;
  return d.x * d.x + d.y * d.y + d.z * d.z < 0.01F * 0.01F;
}
int GetAlivePlayer();
int GetNextActivePlayer();
bool IsAllPlayersAtSpot();
void ChoseNextPlayer();
TileManager* GetRandomTileForTeleport(TileManager& currentTile, bool shouldBeSawTrap);

void MakeWallVisible(WallManager* wall);
void MakeAllTrapsVisible(TileManager& tile, bool value);
void MakeAllVisible(TileManager& tile);
void LightupAllTiles(bool value);

void HideWeapon(bool hide);
void HideWeaponAndUseTorch(bool hide, bool torch);
void RemovePoison();
void ResurrectPlayer();
void SetCameraZoomAndScroll(bool value);

void ShowDialog(std::string_view text, std::string_view buttonText);
void ShowTutorial(const Ref<Node>& infoPanel, std::string_view key, bool checkState, bool alwaysShowInTutorial);
// Shows a hint panel at once, in the current language and on top.
void ShowInfoPanelNow(SceneController& scene, Node& panel);
// The hint that waited for the one just closed, if any; false when none waits.
bool ShowNextQueuedInfoPanel(SceneController& scene);

}  // namespace GameplayHelpFunctions

}  // namespace cw
