/*
 * Builds the maze of a level and then furnishes it. LevelStart lays the floor tiles and plans the
 * walls as plain records, carves passages through the plan, opens some extra walls, and only then
 * instantiates the walls that remain. The open or closed flags on the tiles are what the carving
 * and counting read, while the wall pieces are what is displayed, so the Open methods update both.
 * Traps, bonuses and the treasure are placed afterwards by separate calls that need a built board.
 * Choices come from the engine's random source, so adding, dropping or reordering a draw changes
 * the resulting board.
 */
#include "dungeon/SceneGenerationManager.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

#include "board/PlayerManager.h"
#include "core/GameController.h"
#include "platform/Ui.h"
#include "presentation/Translation.h"
#include "turns/GameplayHelpFunctions.h"
#include "turns/GhostManager.h"
#include "turns/SceneController.h"

namespace cw {

namespace {
// "Tile2_5": a prefix, the row, "_", the column.
std::string CellName(std::string_view prefix, int row, int column) {
  // Twelve characters hold any 32-bit int with its sign. std::to_chars writes no terminator, so
  // the returned end pointer sets the length.
  char digits[12];
  std::string name(prefix);
  name.append(digits, std::to_chars(digits, digits + sizeof digits, row).ptr);
  name += '_';
  name.append(digits, std::to_chars(digits, digits + sizeof digits, column).ptr);
  return name;
}
}  // namespace

SceneGenerationManager* SceneGenerationManager::Instance() { return Engine::CurrentInstance<SceneGenerationManager>(); }

void SceneGenerationManager::Awake() { GetEngine().ClaimInstanceOrDestroy(*this); }

void SceneGenerationManager::Start() { LevelStart(); }

bool SceneGenerationManager::IsLowQuality() const {
  const GameController* game = GameController::Instance();
  return game != nullptr && game->currentQuality == Quality::low;
}

// The order matters: walls must be planned before carving, and carving must end before
// BuildWallPieces, which discards the plan. The tutorial layout comes last because it replaces
// finished pieces.
void SceneGenerationManager::LevelStart() {
  GameController* game = GameController::Instance();
  if (game == nullptr) {
    GetEngine().log.Error("SceneGenerationManager: no game state; the board is not built");
    return;
  }
  size = game->currentModeTileCount;
  if (size < 1) {
    GetEngine().log.Error("SceneGenerationManager: a board side of " + std::to_string(size) + " cannot be built");
    // A zero side makes CreateGhostSpot and ApplyTutorialLayout return early on a board that was
    // not built.
    size = 0;
    tilesMatrix.Allocate(0);
    return;
  }
  tilesMatrix.Allocate(size);
  SetFog();
  CreateWall();
  HuntAndKill();
  RemoveRandomWalls(game->currentModeRemoveWallsCount);
  BuildWallPieces();
  if (SceneController* scene = SceneController::Instance()) scene->tilesMatrix = tilesMatrix;
  if (game->currentModeLevelID == 0) ApplyTutorialLayout();
}

void SceneGenerationManager::SetFog() {
  Node* plane = fog.Get();
  if (plane == nullptr) return;
  const float s = static_cast<float>(size);
  // Tile column j spans x from j - 1 to j, and row i spans z from i to i + 1, so the board's
  // centre is half a side along each axis, less one in x. A side of 8 gives x = 3, z = 4 and a
  // scale of 0.8.
  plane->SetPosition(glm::vec3(s * 0.5F - 1.0F, 0.04F, s * 0.5F));
  plane->SetLocalScale(glm::vec3(s / 10.0F));  // the plane is 10 units wide
}

// The wall becomes a child of this manager's node, not of a tile, so it does not hang under a tile
// that Place later destroys. The template must carry a WallManager, since the result is
// dereferenced without a check.
WallManager& SceneGenerationManager::MakeWall(const Template& tmpl, glm::vec3 position, float yaw) {
  Node& node = GetEngine().Instantiate(tmpl, position, glm::vec3(0.0F, yaw, 0.0F), &GetNode());
  return *node.Get<WallManager>();
}

void SceneGenerationManager::CreateWall() {
  Engine& engine = GetEngine();
  const std::vector<Template>& floor = IsLowQuality() ? tilesLow : tiles;
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      // The index can reach 2, so both the normal and the low-quality floor lists need three
      // templates.
      const int k = engine.random.Range(0, 2);
      Node& node = engine.Instantiate(floor[static_cast<std::size_t>(k)],
                                      glm::vec3(static_cast<float>(j), 0.0F, static_cast<float>(i)), glm::vec3(0.0F),
                                      &GetNode());
      node.SetName(CellName("Tile", i, j));
      TileManager& tile = *node.Get<TileManager>();
      tile.z = i;
      tile.x = j;
      tilesMatrix.Set(i, j, &tile);
    }
  }
  plannedWalls_.clear();
  // Each tile plans its right and top wall, and the first column and row add a left and a bottom
  // one: 2 * size * size + 2 * size pieces, or 144 for a side of 8.
  plannedWalls_.reserve(static_cast<std::size_t>(2 * size * (size + 1)));
  // Four slots per tile, one for each side; -1 means no wall is planned there.
  planIndex_.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, -1);
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      const TileManager& tile = tilesMatrix(i, j);
      const auto fi = static_cast<float>(i);
      const auto fj = static_cast<float>(j);
      // Boundary pieces keep the template's visibility (shown); interior ones
      // start hidden, for exploration to reveal; the last column and row are shown.
      if (j == 0) PlanOf(tile, kLeft) = AddPlan(glm::vec3(-1.0F, 0.0F, fi), 90.0F, true, false);
      const int right = AddPlan(glm::vec3(fj, 0.0F, fi), 90.0F, j + 1 == size, false);
      PlanOf(tile, kRight) = right;
      // Neighbours share one plan entry, so removing the wall from either side removes the same
      // piece. This writes ahead into a tile not yet visited by the loop, which works because the
      // floor loop has already finished.
      if (j + 1 < size) PlanOf(tilesMatrix(i, j + 1), kLeft) = right;
      // The near edge is see-through: the camera looks over it.
      if (i == 0) PlanOf(tile, kBot) = AddPlan(glm::vec3(fj, 0.0F, 0.0F), 0.0F, true, true);
      const int top = AddPlan(glm::vec3(fj, 0.0F, fi + 1.0F), 0.0F, i + 1 == size, false);
      PlanOf(tile, kTop) = top;
      if (i + 1 < size) PlanOf(tilesMatrix(i + 1, j), kBot) = top;
    }
  }
}

int SceneGenerationManager::AddPlan(glm::vec3 position, float yaw, bool shown, bool transparent) {
  plannedWalls_.push_back({position, yaw, shown, transparent});
  return static_cast<int>(plannedWalls_.size()) - 1;
}

// Slots run row by row, four to a tile: on a side of 8, the tile at z = 2, x = 5 starts at (2 * 8
// + 5) * 4 = 84. The tile's z and x must therefore be set before this is called, and planIndex_
// must not be empty.
int& SceneGenerationManager::PlanOf(const TileManager& tile, Side side) {
  return planIndex_[static_cast<std::size_t>((tile.z * size + tile.x) * 4 + side)];
}

void SceneGenerationManager::RemovePlanned(const TileManager& tile, Side side) {
  // An empty index means the plan has already been turned into pieces. The Open methods then rely
  // on DestroyWallIfItExists alone, as happens when the tutorial layout opens a side.
  if (planIndex_.empty()) return;
  const int plan = PlanOf(tile, side);
  if (plan >= 0) plannedWalls_[static_cast<std::size_t>(plan)].removed = true;
}

// Instantiates the surviving plan entries, then links each piece to the tiles on both of its sides
// through the shared index. Carving first means walls that would be opened are never created.
void SceneGenerationManager::BuildWallPieces() {
  const Template& tmpl = IsLowQuality() ? wallLow : wall;
  for (PlannedWall& plan : plannedWalls_) {
    if (plan.removed) continue;
    WallManager& piece = MakeWall(tmpl, plan.position, plan.yaw);
    if (!plan.shown) piece.GetNode().SetActive(false);
    if (plan.transparent) piece.ChangeMaterialToTransparent();
    plan.piece = &piece;
  }
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      TileManager& tile = tilesMatrix(i, j);
      auto piece = [&](Side side) -> WallManager* {
        const int plan = PlanOf(tile, side);
        // A removed entry has no piece, so an opened side ends up with an empty wall reference.
        return plan >= 0 ? plannedWalls_[static_cast<std::size_t>(plan)].piece : nullptr;
      };
      tile.topWall = piece(kTop);
      tile.botWall = piece(kBot);
      tile.rightWall = piece(kRight);
      tile.leftWall = piece(kLeft);
    }
  }
  plannedWalls_.clear();
  planIndex_.clear();
}

// Alternates a random walk with a search for a new starting cell. Kill walks until it is boxed in
// by visited cells; Hunt then joins one unvisited cell to the visited part and moves the current
// position there, or leaves courseComplete true when it finds none. Each newly visited cell opens
// exactly one wall, so the carving itself makes no loops.
void SceneGenerationManager::HuntAndKill() {
  tilesMatrix.Cell(currentRow, currentColumn).visited = true;
  while (!courseComplete) {
    Kill();
    Hunt();
  }
}

// Draws a direction and moves only if it leads to an unvisited cell; any other draw is simply
// repeated. The loop condition guarantees that at least one direction qualifies, so the repeated
// draws do not wait for an impossible move.
void SceneGenerationManager::Kill() {
  Random& random = GetEngine().random;
  while (RouteStillAvailable(currentRow, currentColumn)) {
    const int d = random.Range(1, 4);
    TileManager& here = tilesMatrix.Cell(currentRow, currentColumn);
    if (d == 1 && CellIsAvailable(currentRow - 1, currentColumn)) {
      OpenBottom(here);
      --currentRow;
    } else if (d == 2 && CellIsAvailable(currentRow + 1, currentColumn)) {
      OpenTop(here);
      ++currentRow;
    } else if (d == 3 && CellIsAvailable(currentRow, currentColumn + 1)) {
      OpenRight(here);
      ++currentColumn;
    } else if (d == 4 && CellIsAvailable(currentRow, currentColumn - 1)) {
      OpenLeft(here);
      --currentColumn;
    }
    tilesMatrix.Cell(currentRow, currentColumn).visited = true;
  }
}

void SceneGenerationManager::Hunt() {
  // Assumes the maze is finished until the scan finds a cell to continue from; HuntAndKill stops
  // on this flag.
  courseComplete = true;
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      if (!tilesMatrix.Cell(i, j).visited && CellHasAnAdjacentVisitedCell(i, j)) {
        courseComplete = false;
        currentRow = i;
        currentColumn = j;
        // Joins the new cell to the carved part before Kill resumes from it. Without this opening,
        // the next walk would form a separate region.
        DestroyAdjacentWall(i, j);
        tilesMatrix.Cell(i, j).visited = true;
        return;
      }
    }
  }
}

bool SceneGenerationManager::CellIsAvailable(int row, int column) const {
  return tilesMatrix.Inside(row, column) && !tilesMatrix.Cell(row, column).visited;
}

bool SceneGenerationManager::RouteStillAvailable(int row, int column) const {
  int unvisited = 0;
  if (row >= 1 && !tilesMatrix.Cell(row - 1, column).visited) ++unvisited;
  if (row < size - 1 && !tilesMatrix.Cell(row + 1, column).visited) ++unvisited;
  if (column >= 1 && !tilesMatrix.Cell(row, column - 1).visited) ++unvisited;
  if (column < size - 1 && !tilesMatrix.Cell(row, column + 1).visited) ++unvisited;
  return unvisited > 0;
}

// The neighbour tests here must stay the same as those in DestroyAdjacentWall. If this method
// accepted a neighbour that the other one refuses, its draw loop would have no direction to end
// on.
bool SceneGenerationManager::CellHasAnAdjacentVisitedCell(int row, int column) const {
  // Upward and rightward neighbours count only below size - 2: the scan goes
  // row by row, so a cell always has a qualifying visited neighbour below or left.
  int visitedCount = 0;
  if (row >= 1 && tilesMatrix.Cell(row - 1, column).visited) ++visitedCount;
  if (row < size - 2 && tilesMatrix.Cell(row + 1, column).visited) ++visitedCount;
  if (column >= 1 && tilesMatrix.Cell(row, column - 1).visited) ++visitedCount;
  if (column < size - 2 && tilesMatrix.Cell(row, column + 1).visited) ++visitedCount;
  return visitedCount > 0;
}

// Opens one wall towards a visited neighbour, chosen by repeated draws. Call it only when
// CellHasAnAdjacentVisitedCell holds for the cell, because the loop has no other way out.
void SceneGenerationManager::DestroyAdjacentWall(int row, int column) {
  Random& random = GetEngine().random;
  TileManager& tile = tilesMatrix.Cell(row, column);
  // Numbered unlike Kill: here 3 is left and 4 is right.
  while (true) {
    const int d = random.Range(1, 4);
    if (d == 1 && row > 0 && tilesMatrix.Cell(row - 1, column).visited) {
      OpenBottom(tile);
      return;
    }
    if (d == 2 && row < size - 2 && tilesMatrix.Cell(row + 1, column).visited) {
      OpenTop(tile);
      return;
    }
    if (d == 3 && column >= 1 && tilesMatrix.Cell(row, column - 1).visited) {
      OpenLeft(tile);
      return;
    }
    if (d == 4 && column < size - 2 && tilesMatrix.Cell(row, column + 1).visited) {
      OpenRight(tile);
      return;
    }
  }
}

// Opens the passage to the next row, clearing the flag on both tiles so they agree. During carving
// the plan entry is marked as removed; once pieces exist, the piece is destroyed instead. The
// caller must ensure that row z + 1 exists, and the three sibling methods need their own neighbour
// in the same way.
void SceneGenerationManager::OpenTop(TileManager& tile) {
  tile.top = false;
  tilesMatrix.Cell(tile.z + 1, tile.x).bot = false;
  RemovePlanned(tile, kTop);
  DestroyWallIfItExists(tile.topWall);
}

void SceneGenerationManager::OpenBottom(TileManager& tile) {
  tile.bot = false;
  tilesMatrix.Cell(tile.z - 1, tile.x).top = false;
  RemovePlanned(tile, kBot);
  DestroyWallIfItExists(tile.botWall);
}

void SceneGenerationManager::OpenRight(TileManager& tile) {
  tile.right = false;
  tilesMatrix.Cell(tile.z, tile.x + 1).left = false;
  RemovePlanned(tile, kRight);
  DestroyWallIfItExists(tile.rightWall);
}

void SceneGenerationManager::OpenLeft(TileManager& tile) {
  tile.left = false;
  tilesMatrix.Cell(tile.z, tile.x - 1).right = false;
  RemovePlanned(tile, kLeft);
  DestroyWallIfItExists(tile.leftWall);
}

void SceneGenerationManager::DestroyWallIfItExists(Ref<WallManager> piece) {
  if (WallManager* w = piece.Get()) GetEngine().Destroy(w->GetNode());
}

// Counts only top and right sides, so a wall shared by two tiles counts once, and leaves out the
// outer border. A side of 8 has 2 * 8 * 7 = 112 interior edges; carving that links all 64 cells
// opens 63 of them and leaves 49.
int SceneGenerationManager::CountInteriorWalls() const {
  int walls = 0;
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      const TileManager& t = tilesMatrix.Cell(i, j);
      if (i + 1 < size && t.top) ++walls;
      if (j + 1 < size && t.right) ++walls;
    }
  }
  return walls;
}

// Opens random interior walls on top of the carved maze, which adds loops and alternative routes.
// Returns how many were opened, which is fewer than requested if the interior walls run out.
int SceneGenerationManager::RemoveRandomWalls(int iteration) {
  Random& random = GetEngine().random;
  removedWallsCount = 0;
  // The draw loop would never end without a removable wall, so it is bounded by those left.
  int remaining = CountInteriorWalls();
  const int requested = iteration > 1 ? iteration : 1;  // a count of 0 or less still removes one
  while (true) {
    if (remaining == 0) {
      GetEngine().log.Warning("RemoveRandomWalls: no interior wall left to remove; " +
                              std::to_string(removedWallsCount) + " of " + std::to_string(requested) +
                              " walls removed");
      return removedWallsCount;
    }
    const int a = random.Range(0, size - 1);
    const int b = random.Range(0, size - 1);
    const int d = random.Range(1, 4);
    TileManager& tile = tilesMatrix.Cell(a, b);
    // Each branch also refuses the outer border, which keeps the board closed and guarantees the
    // neighbour that the Open method writes to.
    if (d == 1 && a != 0 && tile.bot) {
      OpenBottom(tile);
    } else if (d == 2 && tile.top && a + 1 != size) {
      OpenTop(tile);
    } else if (d == 3 && tile.right && b + 1 != size) {
      OpenRight(tile);
    } else if (d == 4 && b != 0 && tile.left) {
      OpenLeft(tile);
    } else {
      continue;  // nothing qualified: draw again, the count is unchanged
    }
    // One opening clears both flags of a single shared wall, so the count from CountInteriorWalls
    // falls by exactly one and needs no recount.
    --remaining;
    ++removedWallsCount;
    --iteration;
    if (iteration <= 0) return removedWallsCount;
  }
}

// Moves a new trap or bonus tile into the place of an old one, taking over its wall flags and wall
// references. The maze thus stays as carved, and the same wall pieces serve the new tile. The old
// tile must still exist while this runs.
void SceneGenerationManager::SetTile(TileManager& tile, TileManager& oldTile, std::string_view name, int z, int x,
                                     bool isTrap, bool isBonus) {
  Node& node = tile.GetNode();
  node.SetName(CellName(name, z, x));
  node.SetPosition(glm::vec3(static_cast<float>(x), 0.0F, static_cast<float>(z)));
  tile.z = z;
  tile.x = x;
  tile.isBonus = isBonus;
  tile.isTrap = isTrap;
  tile.top = oldTile.top;
  tile.topWall = oldTile.topWall;
  tile.bot = oldTile.bot;
  tile.botWall = oldTile.botWall;
  tile.left = oldTile.left;
  tile.leftWall = oldTile.leftWall;
  tile.right = oldTile.right;
  tile.rightWall = oldTile.rightWall;
}

}  // namespace cw

// --- Furnishing ---

namespace cw {

namespace {
// Draw loops give up after this many tries per placement, so an overfull level
// cannot hang the game; a scan for any tile that still fits follows.
constexpr int kDrawsPerPlacement = 4096;

// The start-player field holds a negative number when no hero starts on the tile, so index 0
// already counts as occupied.
bool IsFree(const TileManager& t) { return !t.isTrap && !t.isBonus && t.isStartPlayerTile < 0 && !t.isStartGhostTile; }
}  // namespace

// Measures distance in steps along rows and columns, ignoring walls. A side of 8 demands at least
// 6 steps from each hero that stands on a tile; heroes without a tile are skipped, so they should
// be placed before the treasure is.
bool SceneGenerationManager::CheckGhostLocation(const TileManager& tileToCheck) const {
  const SceneController* scene = SceneController::Instance();
  const GameController* game = GameController::Instance();
  if (scene == nullptr || game == nullptr) return true;
  for (const PlayerManager* hero : scene->playerManager) {
    const TileManager* at = hero->CurrentTile();
    if (at == nullptr) continue;
    const int d = std::abs(at->x - tileToCheck.x) + std::abs(at->z - tileToCheck.z);
    if (d < game->currentModeTileCount - 2) return false;
  }
  return true;
}

// Picks the tile for the treasure and, if enabled, for the ghost that starts on it. Random draws
// come first, then a scan for the farthest free tile. On Easy, the treasure and an enabled ghost
// are revealed at once.
void SceneGenerationManager::CreateGhostSpot(bool enableGhost) {
  SceneController* scene = SceneController::Instance();
  const GameController* game = GameController::Instance();
  if (scene == nullptr || game == nullptr || size < 1) return;
  Random& random = GetEngine().random;
  auto fits = [&](const TileManager& t) {
    return CheckGhostLocation(t) && !t.isTrap && !t.isBonus && t.isStartPlayerTile < 0;
  };
  TileManager* spot = nullptr;
  for (int attempt = 0; attempt < kDrawsPerPlacement && spot == nullptr; ++attempt) {
    int r = random.Range(0, size - 1);
    int c = random.Range(0, size - 1);
    // The two draws above are still made and then overwritten, so the tutorial consumes random
    // numbers like other levels.
    if (game->currentModeLevelID == 0) r = c = size - 1;  // the tutorial's corner
    if (fits(tilesMatrix(r, c))) spot = &tilesMatrix(r, c);
  }
  if (spot == nullptr) {
    // No tile is far enough from the heroes: the farthest free tile will do.
    int best = -1;
    for (int i = 0; i < size; ++i) {
      for (int j = 0; j < size; ++j) {
        TileManager& t = tilesMatrix(i, j);
        if (t.isTrap || t.isBonus || t.isStartPlayerTile >= 0) continue;
        // Larger than any distance on the board, so if no hero stands on a tile, the first free
        // tile wins.
        int nearest = 1 << 30;
        for (const PlayerManager* hero : scene->playerManager) {
          if (const TileManager* at = hero->CurrentTile())
            nearest = std::min(nearest, std::abs(at->x - j) + std::abs(at->z - i));
        }
        // The tile whose nearest hero is farthest away wins. The strict comparison keeps the first
        // such tile in row order on a tie.
        if (nearest > best) {
          best = nearest;
          spot = &t;
        }
      }
    }
    GetEngine().log.Warning("CreateGhostSpot: no tile lies far enough from the heroes; the treasure goes " +
                            std::to_string(best) + " steps away");
  }
  if (spot == nullptr) {
    GetEngine().log.Error("CreateGhostSpot: no free tile for the treasure; the run has none");
    return;
  }
  const auto fr = static_cast<float>(spot->z);
  const auto fc = static_cast<float>(spot->x);
  if (Node* t = scene->treasure.Get()) t->SetPosition(glm::vec3(fc, 0.0F, fr));
  spot->isCurrentTreasureTile = true;
  GhostManager* ghost = scene->ghostManager;
  if (enableGhost && ghost != nullptr) {
    ghost->CurrentTile(spot);
    // The offsets put the ghost in the middle of the tile: for column 3, row 1 that is x = 2.5, z
    // = 1.5.
    ghost->GetNode().SetPosition(glm::vec3(fc - 0.5F, 0.0F, fr + 0.5F));
    spot->isStartGhostTile = true;
    spot->isCurrentGhostTile = true;
  }
  if (game->currentMode == GameMode::Easy) {
    SetShown(scene->treasure, true);
    SetShown(spot->treasureOnTile, true);
    if (enableGhost && ghost != nullptr) ghost->MakeGhostVisible();
  }
}

// Returns a random free tile and sets kind to a random template index, or returns null when the
// board is full. After failed draws, the scan returns the first free tile in row order and kind
// keeps its last drawn value.
TileManager* SceneGenerationManager::DrawFreeTile(std::size_t kinds, int& kind) {
  Random& random = GetEngine().random;
  for (int attempt = 0; attempt < kDrawsPerPlacement; ++attempt) {
    // The kind is drawn on every attempt, also when a fixed one is asked for.
    kind = random.Range(0, static_cast<int>(kinds) - 1);
    const int r = random.Range(0, size - 1);
    const int c = random.Range(0, size - 1);
    if (IsFree(tilesMatrix(r, c))) return &tilesMatrix(r, c);
  }
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      if (IsFree(tilesMatrix(i, j))) return &tilesMatrix(i, j);
    }
  }
  return nullptr;
}

// Swaps free tiles for instances of the listed templates. An index of -1 takes the randomly drawn
// kind, while any other index fixes the template. The body runs before the count is tested, so a
// count of 0 or less still places one; callers wanting none must not call.
void SceneGenerationManager::Place(const std::vector<Template>& list, std::size_t listSize, int iteration, int index,
                                   bool isTrap) {
  SceneController* scene = SceneController::Instance();
  Engine& engine = GetEngine();
  do {
    int kind = 0;
    TileManager* old = listSize > 0 ? DrawFreeTile(listSize, kind) : nullptr;
    const std::size_t chosen = static_cast<std::size_t>(index == -1 ? kind : index);
    // The chosen index is checked against the list actually used, which may be shorter than
    // listSize when the low-quality list is passed.
    if (old == nullptr || chosen >= list.size()) {
      engine.log.Warning(std::string(isTrap ? "AddTraps" : "AddBonuses") + ": no free tile (or template) left; " +
                         std::to_string(iteration) + " not placed");
      return;
    }
    const int r = old->z;
    const int c = old->x;
    Node& node = engine.Instantiate(list[chosen], glm::vec3(static_cast<float>(c), 0.0F, static_cast<float>(r)),
                                    glm::vec3(0.0F), &GetNode());
    TileManager& tile = *node.Get<TileManager>();
    tilesMatrix.Set(r, c, &tile);
    SetTile(tile, *old, isTrap ? "Trap" : "Bonus", r, c, isTrap, !isTrap);
    if (scene != nullptr) (isTrap ? scene->currentTrapsCount : scene->currentBonusCount) += 1;
    // Comes last because r, c and the wall state were all read from the old tile, and the matrix
    // already points to its replacement.
    engine.Destroy(old->GetNode());
    --iteration;
  } while (iteration > 0);
}

void SceneGenerationManager::AddTraps(int iteration, int trapIndex) {
  // The number of kinds comes from the normal list even at low quality, so the same draws are made
  // at either setting. The low-quality list must therefore match it in order and length;
  // AddBonuses works the same way.
  Place(IsLowQuality() ? trapsLow : traps, traps.size(), iteration, trapIndex, true);
}

void SceneGenerationManager::AddBonuses(int iteration, int bonusIndex) {
  Place(IsLowQuality() ? bonusesLow : bonuses, bonuses.size(), iteration, bonusIndex, false);
}

void SceneGenerationManager::ApplyTutorialLayout() {
  SceneController* scene = SceneController::Instance();
  // The fixed layout reaches column 3, so it needs a side of at least 4.
  if (scene == nullptr || size < 4) return;
  const Preferences& prefs = GetEngine().Prefs();
  // The same condition that makes GetTutorialStage return Stage2. The other stages keep the carved
  // maze and only show the marker on [1][1].
  const bool stage2 = prefs.HasKey("FirstTutorialComplete") && !prefs.HasKey("SecondTutorialComplete") &&
                      !prefs.HasKey("CompleteTutorial");
  TileManager& start = tilesMatrix(1, 1);
  if (!stage2) {
    if (Node* marker = start.TapImage()) marker->SetActive(true);
    return;
  }
  // The second stage starts from a fixed position: the hero boxed in on [1][1]
  // with one step left, the awake ghost two tiles to the right on the treasure.
  // Pieces the carving left on those sides give way to the new ones.
  for (Ref<WallManager>* old : {&start.botWall, &start.topWall, &start.leftWall}) DestroyWallIfItExists(*old);
  // These positions match those CreateWall would plan for row 1, column 1: bottom at z = 1, top at
  // z = 2, left at x = 0 turned by 90 degrees.
  WallManager& bottom = MakeWall(wall, glm::vec3(1.0F, 0.0F, 1.0F), 0.0F);
  WallManager& topPiece = MakeWall(wall, glm::vec3(1.0F, 0.0F, 2.0F), 0.0F);
  WallManager& leftPiece = MakeWall(wall, glm::vec3(0.0F, 0.0F, 1.0F), 90.0F);
  start.botWall = &bottom;
  start.topWall = &topPiece;
  start.leftWall = &leftPiece;
  start.bot = start.top = start.left = true;
  // A wall closes both of its sides: from outside, home is also reached only through its doorway.
  tilesMatrix(0, 1).top = true;
  tilesMatrix(0, 1).topWall = &bottom;
  tilesMatrix(2, 1).bot = true;
  tilesMatrix(2, 1).botWall = &topPiece;
  tilesMatrix(1, 0).right = true;
  tilesMatrix(1, 0).rightWall = &leftPiece;
  // The one way out, towards the treasure, is open whatever the carving left.
  if (start.right) OpenRight(start);
  if (Node* marker = tilesMatrix(1, 2).TapImage()) marker->SetActive(true);
  scene->currentState = GameState::PlayersTurn;
  TileManager& lair = tilesMatrix(1, 3);
  if (Node* t = scene->treasure.Get()) t->SetPosition(glm::vec3(3.0F, 0.0F, 1.0F));
  lair.isCurrentTreasureTile = true;
  SetShown(scene->treasure, true);
  SetShown(lair.treasureOnTile, true);
  if (GhostManager* ghost = scene->ghostManager) {
    ghost->CurrentTile(&lair);
    ghost->isGhostActive = true;
    ghost->GetNode().SetPosition(glm::vec3(2.5F, 0.0F, 1.5F));
    lair.isStartGhostTile = true;
    lair.isCurrentGhostTile = true;
    ghost->MakeGhostVisible();
  }
  // The walls, treasure and ghost are already set up at this point; only the hero's part is
  // skipped when there is none.
  if (scene->playerManager.empty()) return;
  PlayerManager& hero = *scene->playerManager[0];
  hero.CurrentStep(hero.MovementRate() - 1);
  hero.playerIndex = 0;
  start.centerVisited = true;
  start.ChangeLightning();
  hero.SetHome(start);
  hero.BackHome();
  if (!scene->playersSpot.empty()) SetShown(scene->playersSpot[0], true);
  if (!scene->playersSpot.empty() && scene->playersSpot[0]) {
    // The middle of tile [1][1] in x and z, by the same half-tile offsets as the ghost's position.
    scene->playersSpot[0]->SetPosition(glm::vec3(0.5F, -1.5F, 1.5F));
  }
  GameplayHelpFunctions::ShowTutorial(scene->comeCloserInfoPanel, "comeCloserInfoPanelShown", false, true);
  SetShown(hero.backgroundIcon, false);
  scene->currentActivePlayerIndex = 0;
  // Hides the tile buttons and resets their sprites across the whole board before the hero's
  // surroundings are lit. Running it after LightupAdjancedTiles would hide any button that call
  // had shown.
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      TileManager& t = tilesMatrix(i, j);
      SetShown(t.button, false);
      if (Node* b = t.button.Get(); b != nullptr && b->GetUi() != nullptr && t.pictures != nullptr) {
        b->GetUi()->sprite = t.pictures->greenTile;
      }
    }
  }
  start.LightupAdjancedTiles(start, true);
  scene->SetStateText("mess_task_panel_player_turn");
}

}  // namespace cw
