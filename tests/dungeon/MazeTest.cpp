/*
 * Checks the maze that the scene generator carves: its openings, its reachability, the wall pieces
 * that neighbours share, and where tiles and pieces stand. The fixture builds an engine, game
 * state and generator for a given side, wall count and seed. Carved then runs the first frame,
 * while CarvedTree calls the carving steps by hand to leave out the extra wall removal. Building
 * again replaces the engine, so references from an earlier call must not be used afterwards.
 */
#include <gtest/gtest.h>

#include <queue>
#include <set>
#include <string>

#include "dungeon/SceneGenerationManager.h"
#include "scenes/BoardLayout.h"
#include "scenes/Scenes.h"

namespace cw {
namespace {

// A level scene's generator on a fresh engine, with the board side and the
// extra walls of the run.
class MazeTest : public ::testing::Test {
 protected:
  SceneGenerationManager& Generator(int size, int removeWalls, std::uint64_t seed = 1) {
    // Assigning the new engine destroys the previous one, so successive cases in one test start
    // with a fresh scene and log.
    engine = std::make_unique<Engine>(seed);
    auto loaded = LoadGameConfig(DefaultDataDir());
    EXPECT_TRUE(loaded.config) << loaded.error;
    GameController& game = BuildGameState(*engine, *loaded.config);
    game.SetGameLevel(1, GameMode::Easy, removeWalls, size, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
    generator = &BuildSceneGenerator(*engine);
    return *generator;
  }

  SceneGenerationManager& Carved(int size, int removeWalls, std::uint64_t seed = 1) {
    Generator(size, removeWalls, seed);
    // The first frame makes the generator carve the board and take out the extra walls.
    engine->Tick();
    return *generator;
  }

  // Carving alone, without the extra walls.
  SceneGenerationManager& CarvedTree(int size, std::uint64_t seed) {
    Generator(size, 0, seed);
    // No frame runs on this path, so the side and the grid have to be set up here before the
    // carving steps can use them. BuildWallPieces comes last because the pieces depend on which
    // sides carving left closed.
    generator->size = size;
    generator->tilesMatrix.Allocate(size);
    generator->CreateWall();
    generator->HuntAndKill();
    generator->BuildWallPieces();
    return *generator;
  }

  // Looks at top and right alone, so a side shared by two tiles is counted once, and the index
  // checks leave out the outer boundary. An open 4x4 board gives 2 * 4 * 3 = 24.
  static int OpenInteriorSides(const TileGrid& g) {
    int open = 0;
    for (int i = 0; i < g.Size(); ++i) {
      for (int j = 0; j < g.Size(); ++j) {
        if (i + 1 < g.Size() && !g(i, j).top) ++open;
        if (j + 1 < g.Size() && !g(i, j).right) ++open;
      }
    }
    return open;
  }

  // Breadth-first search from tile (0, 0), returning the number of tiles reached. Top leads to i +
  // 1 and right to j + 1.
  static int Reachable(const TileGrid& g) {
    std::set<std::pair<int, int>> seen{{0, 0}};
    std::queue<std::pair<int, int>> todo;
    todo.push({0, 0});
    while (!todo.empty()) {
      auto [i, j] = todo.front();
      todo.pop();
      const TileManager& t = g(i, j);
      const std::pair<int, int> next[] = {{i + 1, j}, {i - 1, j}, {i, j + 1}, {i, j - 1}};
      const bool open[] = {!t.top, !t.bot, !t.right, !t.left};
      for (int k = 0; k < 4; ++k) {
        // Inserting into seen while queueing keeps a tile from being queued twice. The Inside
        // check comes before the insert, so a gap in the boundary could not add cells beyond the
        // board.
        if (open[k] && g.Inside(next[k].first, next[k].second) && seen.insert(next[k]).second) todo.push(next[k]);
      }
    }
    return static_cast<int>(seen.size());
  }

  std::unique_ptr<Engine> engine;
  SceneGenerationManager* generator = nullptr;
};

TEST_F(MazeTest, CarvingAloneYieldsASpanningTreeWithConsistentSharedWalls) {
  for (int size : {2, 3, 4, 7, 8, 13}) {
    for (std::uint64_t seed : {1U, 2U, 99U}) {
      SceneGenerationManager& gen = CarvedTree(size, seed);
      const TileGrid& g = gen.tilesMatrix;
      // Having size * size - 1 openings and reaching every tile together prove a tree: connected
      // and without loops. On side 8 that is 63 of 112 interior sides, which leaves 49 = 7 * 7
      // walls.
      EXPECT_EQ(OpenInteriorSides(g), size * size - 1) << size << "/" << seed;
      EXPECT_EQ(Reachable(g), size * size) << size << "/" << seed;
      EXPECT_EQ(gen.CountInteriorWalls(), (size - 1) * (size - 1));
      for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
          const TileManager& t = g(i, j);
          EXPECT_TRUE(t.visited);
          // A closed side has its piece; an open one has none; neighbours share it.
          EXPECT_EQ(t.top, static_cast<bool>(t.topWall));
          EXPECT_EQ(t.right, static_cast<bool>(t.rightWall));
          if (i + 1 < size) {
            EXPECT_EQ(t.top, g(i + 1, j).bot);
            EXPECT_TRUE(t.topWall == g(i + 1, j).botWall);
          }
          if (j + 1 < size) {
            EXPECT_EQ(t.right, g(i, j + 1).left);
            EXPECT_TRUE(t.rightWall == g(i, j + 1).leftWall);
          }
        }
      }
    }
  }
}

TEST_F(MazeTest, ExtraWallCountsIncludingTheOpenTutorialRoom) {
  struct Case {
    int size;
    int remove;
    int removed;
    bool logged;
  };
  // Carving leaves (size - 1) * (size - 1) interior walls. Side 3 has 2 * 2 = 4 of them, so a
  // request for 10 stops after 4, and side 1 has none to remove.
  const Case cases[] = {
      {8, 0, 1, false},  // a count of 0 still removes one wall
      {8, 1, 1, false},  // as does a count of 1
      {8, 6, 6, false},  //
      {4, 9, 9, false},  // every interior wall of a 4 x 4 board: an open room
      {3, 10, 4, true},  // more than remain: stops when none is left
      {1, 5, 0, true},   // no interior wall at all
  };
  for (const Case& c : cases) {
    SceneGenerationManager& gen = Carved(c.size, c.remove, 5);
    EXPECT_EQ(gen.removedWallsCount, c.removed) << c.size << " remove " << c.remove;
    EXPECT_EQ(gen.CountInteriorWalls(), (c.size - 1) * (c.size - 1) - c.removed);
    EXPECT_EQ(engine->log.Contains("no interior wall left"), c.logged);
  }
  const TileGrid& room = Carved(4, 9).tilesMatrix;
  // 24 is the full number of interior sides on a 4x4 board. The loop after it makes sure that the
  // outer boundary stayed closed.
  EXPECT_EQ(OpenInteriorSides(room), 24);
  for (int k = 0; k < 4; ++k) {
    EXPECT_TRUE(room(0, k).bot && room(3, k).top && room(k, 0).left && room(k, 3).right);
  }
}

TEST_F(MazeTest, NamesPlacesAndVisibilityOfPieces) {
  const int n = 5;
  const TileGrid& g = Carved(n, 3).tilesMatrix;
  const Asset transparent("wall_transparent");
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const TileManager& t = g(i, j);
      EXPECT_EQ(t.GetNode().Name(), "Tile" + std::to_string(i) + "_" + std::to_string(j));
      // Columns run along x and rows along z, so the tile at row 2, column 1 stands at (1, 0, 2)
      // and its centre is (0.5, 0, 2.5).
      EXPECT_EQ(t.GetNode().Position(), glm::vec3(j, 0, i));
      EXPECT_EQ(t.Center(), glm::vec3(j - 0.5F, 0, i + 0.5F));
      // Interior pieces start hidden; the boundary is closed and drawn on all four sides.
      if (i + 1 < n && t.top) {
        EXPECT_FALSE(t.topWall->GetNode().ActiveSelf());
      }
      if (j + 1 < n && t.right) {
        EXPECT_FALSE(t.rightWall->GetNode().ActiveSelf());
      }
      if (i == n - 1) {
        EXPECT_TRUE(t.top && t.topWall->GetNode().ActiveSelf());
      }
      if (j == n - 1) {
        EXPECT_TRUE(t.right && t.rightWall->GetNode().ActiveSelf());
      }
      if (j == 0) {
        EXPECT_TRUE(t.left && t.leftWall->GetNode().ActiveSelf());
        EXPECT_EQ(t.leftWall->GetNode().Position(), glm::vec3(-1, 0, i));
        EXPECT_FLOAT_EQ(t.leftWall->GetNode().LocalEuler().y, 90.0F);
      }
      if (i == 0) {
        // This has to be a fatal check, since the lines below dereference botWall.
        ASSERT_TRUE(t.bot && t.botWall);
        EXPECT_TRUE(t.botWall->GetNode().ActiveSelf());
        EXPECT_EQ(t.botWall->GetNode().GetRenderer()->material, transparent);
      } else if (t.bot) {
        // The transparent material belongs to the bottom row's outer wall; a bottom wall further
        // in must not have it.
        EXPECT_FALSE(t.botWall->IsTransparent());
      }
    }
  }
}

TEST_F(MazeTest, SameSeedSameBoard) {
  // Writes two digits per tile, top and right, which is enough because bottom and left mirror the
  // neighbours. The result is a string of its own, as the next Carved call destroys the grid it
  // was read from.
  auto layout = [&](std::uint64_t seed) {
    const TileGrid& g = Carved(8, 6, seed).tilesMatrix;
    std::string s;
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 8; ++j) s += std::to_string(g(i, j).top) + std::to_string(g(i, j).right);
    }
    return s;
  };
  EXPECT_EQ(layout(42), layout(42));
  EXPECT_NE(layout(42), layout(43));
}

TEST_F(MazeTest, SetTileTakesOverWallsPositionNameAndKindMarksOnly) {
  SceneGenerationManager& gen = Carved(4, 2);
  TileManager& old = gen.tilesMatrix(2, 1);
  // The new tile is created at the origin, so the position checked below must come from SetTile's
  // row 2 and column 1.
  Node& fresh = engine->Instantiate(gen.tiles[0], glm::vec3(0.0F), glm::vec3(0.0F), &gen.GetNode());
  TileManager& trap = *fresh.Get<TileManager>();
  trap.isPikeTrap = true;
  // The last two arguments end up as isTrap and isBonus. The isPikeTrap mark set beforehand has to
  // survive the call.
  gen.SetTile(trap, old, "Trap", 2, 1, true, false);
  EXPECT_EQ(fresh.Name(), "Trap2_1");
  EXPECT_EQ(fresh.Position(), glm::vec3(1, 0, 2));
  EXPECT_TRUE(trap.isTrap && trap.isPikeTrap && !trap.isBonus);
  EXPECT_EQ(trap.top, old.top);
  EXPECT_TRUE(trap.leftWall == old.leftWall && trap.botWall == old.botWall);
  // Carving marked the old tile as visited, so a false here shows that SetTile did not copy the
  // whole tile.
  EXPECT_FALSE(trap.visited);  // nothing else comes along
}

}  // namespace
}  // namespace cw
