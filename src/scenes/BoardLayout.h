#pragma once

#include "dungeon/SceneGenerationManager.h"
#include "platform/Engine.h"

namespace cw {

// The templates of the board: three floor variants and a wall piece per
// quality. Tiles stand at (x, 0, z) and cover x - 1..x, z..z + 1; a wall piece
// at (x, 0, z) lies along the tile's bottom edge, rotated 90 degrees along its right edge.
Template MakeFloorTileTemplate(int variant, bool lowQuality);
Template MakeWallTemplate(bool lowQuality);

// The generator of the level scene, with its templates and the fog plane.
SceneGenerationManager& BuildSceneGenerator(Engine& engine);

}  // namespace cw
