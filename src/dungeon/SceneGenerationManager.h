#pragma once

#include <vector>

#include "board/TileManager.h"
#include "platform/Engine.h"

namespace cw {

// Builds the board of a run: a square grid of tiles bounded by shared wall
// pieces, carved into a perfect maze by a hunt-and-kill walk and opened up by
// knocking down extra walls at random, so that the maze has loops.
class SceneGenerationManager final : public Behaviour {
 public:
  static SceneGenerationManager* Instance();

  void Awake() override;
  void Start() override;

  // The level start: size from the run, fog, tiles and walls, carving, extra
  // walls down, then the grid goes to the turn engine.
  void LevelStart();

  void SetFog();
  // Creates the tiles and lays out every wall piece; the pieces are built by
  // BuildWallPieces once carving is done, since carving at once destroys
  // about half of them.
  void CreateWall();
  // Builds the pieces still standing and hands them to their tiles.
  void BuildWallPieces();
  void HuntAndKill();
  void Kill();
  void Hunt();
  bool RouteStillAvailable(int row, int column) const;
  bool CellIsAvailable(int row, int column) const;
  bool CellHasAnAdjacentVisitedCell(int row, int column) const;
  void DestroyAdjacentWall(int row, int column);
  void DestroyWallIfItExists(Ref<WallManager> wall);
  // Returns how many walls came down.
  int RemoveRandomWalls(int iteration);
  void SetTile(TileManager& tile, TileManager& oldTile, std::string_view name, int z, int x, bool isTrap, bool isBonus);

  // --- Furnishing ---
  void CreateGhostSpot(bool enableGhost);
  bool CheckGhostLocation(const TileManager& tileToCheck) const;
  void AddTraps(int iteration, int trapIndex);
  void AddBonuses(int iteration, int bonusIndex);
  void ApplyTutorialLayout();

  // Interior walls still standing (closed sides between two tiles of the board).
  int CountInteriorWalls() const;

  TileGrid tilesMatrix;
  std::vector<Template> traps, trapsLow;
  std::vector<Template> bonuses, bonusesLow;
  std::vector<Template> tiles, tilesLow;
  Template wall, wallLow;
  Ref<Node> fog;
  int size = 8;
  int currentRow = 0;
  int currentColumn = 0;
  bool courseComplete = false;

  int removedWallsCount = 0;  // walls taken down by RemoveRandomWalls in this level start

 private:
  bool IsLowQuality() const;
  // Draws a free tile for a trap or pickup as the rules do; bounded, null when none is left.
  TileManager* DrawFreeTile(std::size_t kinds, int& kind);
  void Place(const std::vector<Template>& list, std::size_t listSize, int iteration, int index, bool isTrap);
  WallManager& MakeWall(const Template& tmpl, glm::vec3 position, float yaw);
  // Opens the side between the tile and its neighbour and destroys the piece.
  void OpenTop(TileManager& tile);
  void OpenBottom(TileManager& tile);
  void OpenRight(TileManager& tile);
  void OpenLeft(TileManager& tile);

  enum Side { kTop, kBot, kRight, kLeft };
  struct PlannedWall {
    glm::vec3 position;
    float yaw;
    bool shown;
    bool transparent;
    bool removed = false;
    WallManager* piece = nullptr;
  };
  int AddPlan(glm::vec3 position, float yaw, bool shown, bool transparent);
  int& PlanOf(const TileManager& tile, Side side);
  void RemovePlanned(const TileManager& tile, Side side);
  std::vector<PlannedWall> plannedWalls_;
  std::vector<int> planIndex_;  // four per tile, by Side; -1 for none
};

}  // namespace cw
