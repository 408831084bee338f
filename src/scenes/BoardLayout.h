#pragma once

#include "dungeon/SceneGenerationManager.h"
#include "platform/Engine.h"

namespace cw {

// The templates of the board: three floor variants and a wall piece per
// quality. Tiles stand at (x, 0, z) and cover x - 1..x, z..z + 1; a wall piece
// at (x, 0, z) lies along the tile's bottom edge, rotated 90 degrees along its right edge.
Template MakeFloorTileTemplate(int variant, bool lowQuality);
Template MakeWallTemplate(bool lowQuality);
// Trap tiles by kind: 0 pikes, 1 web, 2 poison darts, 3 portal.
Template MakeTrapTemplate(int kind, bool lowQuality);
// Pickup tiles by kind: 0 heal potion, 1 torch, 2 antidote, 3 null-magic scroll, 4 coins.
Template MakeBonusTemplate(int kind, bool lowQuality);

// The generator of the level scene, with its templates and the fog plane.
SceneGenerationManager& BuildSceneGenerator(Engine& engine);

}  // namespace cw
