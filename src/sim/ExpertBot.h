#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Random.h"
#include "sim/Bot.h"

namespace cw {

class GhostManager;
class PlayerManager;
class TileManager;
struct PairTables;

// A good player. It plays from what the screen shows and what a careful player
// infers from it: walls it has bumped or walked past, traps it has seen or been
// warned of, where an unseen ghost can be (it woke within three steps of the
// hero and flies straight at it), and it knows the rules: the ghost acts only
// when the turn is over, a hidden wall or a web ends the turn, the pick-up ends
// it too and leaves the carrier at 4 steps. Each turn it chooses where the turn
// ends: out of the ghost's reach, and as near its goal as that allows; it takes
// the treasure only when it can carry it home, and lures the ghost off it first.
class ExpertBot final : public Bot {
 public:
  // `maskSearches` off: every board is searched as the largest are, cell by cell and with the
  // distances between cells worked out rather than looked up, and read whole at every look (the same
  // decisions, more slowly; for tests that hold the ways to each other).
  explicit ExpertBot(std::uint64_t seed, bool maskSearches = true);
  ~ExpertBot() override;
  ExpertBot(const ExpertBot&) = delete;
  ExpertBot& operator=(const ExpertBot&) = delete;

  std::optional<InputEvent> Decide(const SceneController& scene) override;
  bool Idle(const SceneController& scene) const override;

 private:
  struct View;
  // The board's geometry by cell (cell = z * n + x), worked out once a board: every search reads it.
  struct Board {
    int n = 0;
    std::vector<int> zOf, xOf, neighbours;  // neighbours: cell * 4 + side, -1 off the board
    const PairTables* pairs = nullptr;      // the board size's shared tables (ExpertBot.cpp), if it has them
    // On boards of up to 64 cells, by bit (cell): the board, and the cells with a neighbour to the left, right.
    std::uint64_t cells = 0, notFirstColumn = 0, notLastColumn = 0;
  };

  // What a plan is made from. The bot is asked every tick; while none of this
  // has changed, the last plan still holds.
  struct Situation {
    int cell = -1;
    int stepsLeft = 0;
    int ghostCell = -1;
    bool ghostSeen = false;
    bool ghostAwake = false;
    bool treasureSeen = false;
    bool carrying = false;
    int items = 0;
    bool operator==(const Situation&) const = default;
  };
  static Situation SituationOf(const SceneController& scene, const PlayerManager& hero);

  void Reset(int n);
  void Remember(const SceneController& scene, const PlayerManager& hero);
  // Sets one fact; a change counts as something learnt.
  void Learn(std::vector<std::uint8_t>& facts, std::size_t i, std::uint8_t value);
  // Decide once the hero is to move; apart from it (and FollowTheGhostTurn from FollowTheGhost) so that
  // the many ticks that end before it pay for no more than they use.
  std::optional<InputEvent> Plan(const SceneController& scene, const PlayerManager& hero);
  void FollowTheGhost(const SceneController& scene, const PlayerManager& hero);
  // The ghost has woken, or its turn has begun or ended (`marker`: its turn marker is up).
  void FollowTheGhostTurn(const PlayerManager& hero, const GhostManager& ghost, bool marker);
  std::optional<InputEvent> Cast(const SceneController& scene, const PlayerManager& hero);
  std::optional<InputEvent> Step(const SceneController& scene, const PlayerManager& hero);
  std::optional<InputEvent> FollowPath(const SceneController& scene, const PlayerManager& hero, const Situation& now);

  Board board_;
  std::unique_ptr<View> view_;  // made at the first decision, kept for the room its lists have made
  Random random_;               // its own: the game's draws must not depend on the bot thinking
  bool maskSearches_ = true;
  int n_ = 0;
  std::vector<std::uint8_t> visited_;  // the hero has stood here
  // What is known of each tile side (cell * 4 + side), as ExpertBot.cpp's Side: once known it
  // stays known (walls stand, sides walked through stay lit), so only the unknown are looked at again.
  std::vector<std::uint8_t> knownSides_;
  std::vector<std::uint8_t> unknownSides_;  // by cell, a bit for each side (off the board aside) still unknown
  std::uint64_t sidesLearntOn_ = 0;     // by bit (cell), on boards of up to 64 cells: a side learnt since the last plan
  std::uint64_t knowledge_ = 0;         // counts every fact learnt: unchanged, the board is as last planned on
  std::vector<std::uint8_t> seenTrap_;  // a trap shown here (a thief's sensing shows them for a moment)
  std::vector<std::uint8_t> clean_;     // no hidden trap can lie here: the hero stood by it and sensed none
  std::vector<std::uint8_t> suspect_;   // a trap was sensed next to it
  std::vector<std::uint8_t> lairPossible_;   // while the ghost sleeps: it may lie here
  std::vector<std::uint8_t> treasureMaybe_;  // while the treasure is unseen: it may lie here
  std::vector<int> ghostMaybe_;              // while the awake ghost is unseen: the cells it may be on
  // visited_, treasureMaybe_, clean_ and seenTrap_ by bit (cell), on boards of up to 64 cells.
  std::uint64_t visitedMask_ = 0, treasureMaybeMask_ = 0, cleanMask_ = 0, seenTrapMask_ = 0;
  std::uint64_t lairPossibleMask_ = 0;  // lairPossible_ on boards read by masks
  std::uint64_t noTrapMask_ = 0;        // the cells seen with no trap, model or not: none ever comes
  std::uint64_t castOn_ = 0;            // the cells clairvoyance was cast on since the board was last read
  bool ghostWasAwake_ = false;
  bool ghostTurnUnder_ = false;  // the ghost's turn marker is up
  bool newTurn_ = false;         // the ghost's turn is over: the next decision starts a turn
  int turnEndedOn_ = -1;         // where the hero stood when the ghost's turn began
  int lastTile_ = -1;
  int lastStepsLeft_ = 0;
  // Turn starts seen by hero cell and ghost cell: a dance that repeats is broken
  // by ending the turn somewhere else at random, and then by going headlong.
  std::map<std::pair<int, int>, int> turnStarts_;
  int seenTurn_ = 0;  // times this turn's start has been seen
  int detour_ = -1;
  bool headlong_ = false;
  int homeWaits_ = 0;  // waits at home in a row: the ghost may not move for them
  std::optional<Situation> planned_;
  bool waitingForSkip_ = false;  // the plan is to wait, once the skip button is back
  int planAge_ = 0;              // ticks the plan's input has had to show
  std::vector<int> path_;        // the cells from the next one to the end chosen, the first being stepped to
  std::uint64_t pathKnowledge_ = 0;
  Situation pathPlan_;  // what the way was planned in
};

}  // namespace cw
