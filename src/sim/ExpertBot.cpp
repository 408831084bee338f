#include "sim/ExpertBot.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "board/PlayerManager.h"
#include "core/GameController.h"
#include "platform/Ui.h"
#include "turns/GhostManager.h"
#include "turns/SceneController.h"

namespace cw {

namespace {

constexpr int kFar = 1 << 20;
constexpr int kNoWay = 1000;  // a goal out of reach weighs this many steps: less than an end with no way on

// What the player knows of a tile side.
enum class Side : std::uint8_t { Unknown, Open, Wall, Edge };

bool Offered(const TileManager& t) {
  const Node* b = t.button.Get();
  return b != nullptr && b->ActiveInHierarchy();
}

bool Drawn(const Ref<WallManager>& piece) {
  const WallManager* wall = piece.Get();
  return wall != nullptr && wall->GetNode().ActiveSelf();
}

// A tile's wall pieces and lit marks by side, in the order of the board's neighbours.
constexpr Ref<WallManager> TileManager::*kPieces[4] = {&TileManager::topWall, &TileManager::botWall,
                                                       &TileManager::rightWall, &TileManager::leftWall};
constexpr bool TileManager::*kLit[4] = {&TileManager::topVisited, &TileManager::bottomVisited,
                                        &TileManager::rightVisited, &TileManager::leftVisited};

int Manhattan(int a, int b, int n) { return std::abs(a / n - b / n) + std::abs(a % n - b % n); }
int Chebyshev(int a, int b, int n) { return std::max(std::abs(a / n - b / n), std::abs(a % n - b % n)); }

int Sign(int v) { return (v > 0) - (v < 0); }
// The cell one king move from `from` towards `to`.
int Toward(int from, int to, int n) {
  return (from / n + Sign(to / n - from / n)) * n + from % n + Sign(to % n - from % n);
}

}  // namespace

// By pair of cells (a * n * n + b) of a board of side n, looked up rather than worked out in the
// searches' inner loops: king moves and steps apart, and the cell one king move from a towards b (a
// itself when a == b). Made once for each board size of up to 256 cells (a cell in a byte, the
// tables small) and shared by every bot on every thread.
struct PairTables {
  std::vector<std::uint8_t> chebyshev, manhattan, toward;
};

namespace {

constexpr int kTableSide = 16;

const PairTables* PairTablesFor(int n) {
  if (n < 1 || n > kTableSide) return nullptr;
  static std::array<std::once_flag, kTableSide + 1> made;
  static std::array<PairTables, kTableSide + 1> tables;
  const auto side = static_cast<std::size_t>(n);
  std::call_once(made[side], [n, &t = tables[side]] {
    const auto cells = static_cast<std::size_t>(n * n);
    t.chebyshev.resize(cells * cells);
    t.manhattan.resize(cells * cells);
    t.toward.resize(cells * cells);
    for (std::size_t i = 0; i < cells * cells; ++i) {
      const int a = static_cast<int>(i / cells);
      const int b = static_cast<int>(i % cells);
      t.chebyshev[i] = static_cast<std::uint8_t>(Chebyshev(a, b, n));
      t.manhattan[i] = static_cast<std::uint8_t>(Manhattan(a, b, n));
      t.toward[i] = static_cast<std::uint8_t>(Toward(a, b, n));
    }
  });
  return &tables[side];
}

// A set of cells of a board of up to 64 of them, bit `cell` for each: the searches then step a whole
// layer at once.
using Mask = std::uint64_t;
constexpr int kMaskCells = 64;
// Only for boards of up to kMaskCells cells; no cell (-1) is no bit.
Mask Bit(int cell) { return cell >= 0 ? Mask{1} << static_cast<unsigned>(cell) : 0; }
// Bit for any cell of any board: none beyond kMaskCells.
Mask CellBit(int cell) { return cell < kMaskCells ? Bit(cell) : 0; }

}  // namespace

// What the player sees and infers at this decision.
struct ExpertBot::View {
  View(const TileGrid& g, const Board& b, bool maskSearches)
      : grid(g),
        n(b.n),
        zOf(b.zOf),
        xOf(b.xOf),
        neighbours(b.neighbours),
        chebyshev(b.pairs != nullptr ? b.pairs->chebyshev.data() : nullptr),
        manhattan(b.pairs != nullptr ? b.pairs->manhattan.data() : nullptr),
        toward(b.pairs != nullptr ? b.pairs->toward.data() : nullptr),
        masks(maskSearches && n * n <= kMaskCells) {
    if (!masks) return;
    board = n * n == kMaskCells ? ~Mask{0} : (Mask{1} << static_cast<unsigned>(n * n)) - 1;
    for (int c = 0; c < n * n; ++c) {
      if (c % n != 0) notFirstColumn |= Bit(c);
      if (c % n != n - 1) notLastColumn |= Bit(c);
    }
  }
  // Kept from decision to decision for the room its lists have made; each decision starts afresh.
  void Begin() {
    hero = home = -1;
    stepsLeft = nextRate = 0;
    speed = 1;
    carrying = ranger = riskBumps = braveTraps = false;
    canBurnWebs = canClosePortals = blocksPikes = curesPoison = false;
    throughPortals = carrierOnKnownGround = false;
    treasure = sleepingOn = -1;
    ghosts.clear();
    pinned.clear();
    // The answers of Freedom and CarriesHome are kept while what they depend on stays (Remember).
  }

  // What Freedom's answers depend on beyond their arguments, and CarriesHome's besides.
  struct MemoContext {
    std::uint64_t knowledge = ~0ULL;
    int treasure = -1, home = -1, speed = 0, sleepingOn = -1, hero = -1;
    bool ranger = false, riskBumps = false, braveTraps = false, throughPortals = false, canBurnWebs = false,
         canClosePortals = false, blocksPikes = false, curesPoison = false, carrying = false,
         carrierOnKnownGround = false;
    std::vector<int> ghosts;
    bool operator==(const MemoContext&) const = default;
  };
  MemoContext freedomContext, carriesContext, distanceContext;
  MemoContext contextMade, distanceMade;  // the room each context is made in before it is compared
  std::uint64_t sidesKnowledge = ~0ULL;   // what `sides` and `wallShare` were worked out from
  double wallShare = 0.0;
  std::vector<int> distanceTargets;
  bool distanceCarrierOnKnownGround = false;
  // Forgets the kept answers that no longer hold; call once the decision's view is complete.
  void Remember(std::uint64_t knowledge) {
    // Made in kept room (swapped with the context it replaces): the ghosts' list is not allocated anew.
    MemoContext& now = contextMade;
    now.knowledge = knowledge;
    now.treasure = treasure;
    now.home = home;
    now.speed = speed;
    now.ranger = ranger;
    now.riskBumps = riskBumps;
    now.braveTraps = braveTraps;
    now.throughPortals = throughPortals;
    now.canBurnWebs = canBurnWebs;
    now.canClosePortals = canClosePortals;
    now.blocksPikes = blocksPikes;
    now.curesPoison = curesPoison;
    now.carrying = carrying;
    now.sleepingOn = now.hero = -1;
    now.carrierOnKnownGround = false;
    now.ghosts.clear();
    if (!(now == freedomContext)) {
      freedoms.clear();
      maskFreedoms.clear();
    }
    freedomContext = now;
    // The way home is measured around the ghosts and from the hero, and the ghost's replies follow its sleep.
    now.sleepingOn = sleepingOn;
    now.hero = hero;
    now.carrierOnKnownGround = carrierOnKnownGround;
    now.ghosts = ghosts;
    if (!(now == carriesContext)) carries.clear();
    std::swap(now, carriesContext);
  }
  const TileGrid& grid;
  int n = 0;
  const std::vector<int>& zOf;
  const std::vector<int>& xOf;
  const std::vector<int>& neighbours;
  const std::uint8_t* chebyshev;  // the board's tables by pair of cells (Board), or none
  const std::uint8_t* manhattan;
  const std::uint8_t* toward;
  const int cellCount = n * n;
  int hero = -1;
  int home = -1;
  int stepsLeft = 0;
  int nextRate = 0;  // steps of the coming turns
  int speed = 1;     // ghost steps per ghost turn
  bool carrying = false;
  bool ranger = false;
  bool riskBumps = false;   // hidden walls have been rare: an unknown side is tried even in the ghost's reach
  bool braveTraps = false;  // the way on leads over a trap it has seen: it is taken, at its cost
  bool canBurnWebs = false, canClosePortals = false, blocksPikes = false, curesPoison = false;
  bool throughPortals = false;
  bool carrierOnKnownGround = false;  // a known way leads home from where the treasure is carried  // known walls and
                                      // portals close the hero in: a portal's throw is the way out
  int treasure = -1;                  // the treasure's cell, when it is seen
  int sleepingOn = -1;                // the lair of the ghost seen asleep: it wakes within three steps
  std::vector<int> ghosts;            // where the awake ghost may be (or the sleeping one is seen)
  std::vector<Side> sides;            // cell * 4 + side: 0 towards z+1, 1 z-1, 2 x+1, 3 x-1
  std::vector<std::uint8_t> ghostOn;  // a ghost may stand here: never stepped on
  Mask ghostOnMask = 0;               // the same, as a mask
  const std::vector<std::uint8_t>* seenTrap = nullptr;
  const std::vector<std::uint8_t>* clean = nullptr;
  const std::vector<std::uint8_t>* suspect = nullptr;
  const std::vector<std::uint8_t>* visited = nullptr;

  // Boards of up to 64 cells are searched by masks (see Mask), larger ones cell by cell.
  const bool masks;
  Mask board = 0, notFirstColumn = 0, notLastColumn = 0;
  // By side, the cells whose side is not a known wall (and not the board's edge), and of those the
  // ones still unknown and the ones known open: worked out with `sides`.
  std::array<Mask, 4> passable{}, unknownSide{}, openSide{};
  void KnowSideMasks() {
    if (!masks) return;
    passable = unknownSide = openSide = {};
    for (int c = 0; c < n * n; ++c) {
      for (int side = 0; side < 4; ++side) KnowSideMask(c, side);
    }
  }
  void KnowSideMask(int c, int side) {
    if (!masks || Next(c, side) < 0) return;
    const Side known = sides[static_cast<std::size_t>(c * 4 + side)];
    const auto i = static_cast<std::size_t>(side);
    const auto set = [&](Mask& m, bool on) { m = on ? m | Bit(c) : m & ~Bit(c); };
    set(passable[i], known != Side::Wall);
    set(unknownSide[i], known == Side::Unknown);
    set(openSide[i], known == Side::Open);
  }
  // The sides as known when `sides` was last worked out, and the walls and open sides among them.
  std::vector<std::uint8_t> sidesTaken;
  int wallSides = 0, openSides = 0;
  // The sides learnt since it last looked: on boards searched by masks only those of `learntOn`'s
  // cells can have been, on larger boards any.
  void TakeInSides(const std::vector<std::uint8_t>& known, Mask learntOn) {
    if (masks) {
      for (Mask m = learntOn; m != 0; m &= m - 1) {
        const auto c = static_cast<std::size_t>(std::countr_zero(m));
        for (std::size_t k = c * 4; k < c * 4 + 4; ++k) TakeInSide(k, known);
      }
    } else {
      constexpr std::size_t kWord = sizeof(std::uint64_t);
      for (std::size_t at = 0; at < known.size(); at += kWord) {
        const std::size_t end = std::min(known.size(), at + kWord);
        if (end - at == kWord) {
          // A word at a time, as plain loads: most words are unchanged.
          std::uint64_t now = 0;
          std::uint64_t then = 0;
          std::memcpy(&now, known.data() + at, kWord);
          std::memcpy(&then, sidesTaken.data() + at, kWord);
          if (now == then) continue;
        }
        for (std::size_t k = at; k < end; ++k) TakeInSide(k, known);
      }
    }
    wallShare = (wallSides + 2.0) / (wallSides + openSides + 6.0);
  }
  void TakeInSide(std::size_t k, const std::vector<std::uint8_t>& known) {
    if (known[k] == sidesTaken[k]) return;
    sidesTaken[k] = known[k];
    const auto learnt = static_cast<Side>(known[k]);
    wallSides += learnt == Side::Wall ? 1 : 0;
    openSides += learnt == Side::Open ? 1 : 0;
    LearntSide(k, learnt, known);
  }
  // A side just learnt, as the full working out in Step would have it: known from either of its
  // tiles, it is known from both.
  void LearntSide(std::size_t k, Side known, const std::vector<std::uint8_t>& learnt) {
    const int c = static_cast<int>(k / 4);
    const int side = static_cast<int>(k % 4);
    sides[k] = known;
    KnowSideMask(c, side);
    const int next = Next(c, side);
    if (next < 0) return;
    const auto back = static_cast<std::size_t>(next * 4 + (side ^ 1));
    if (static_cast<Side>(learnt[back]) != Side::Unknown) return;
    sides[back] = known;
    KnowSideMask(next, side ^ 1);
  }
  // The cells one step on from those given, each across the sides `leaves` lets it leave by.
  Mask Onward(Mask cells, const std::array<Mask, 4>& leaves) const {
    const auto rows = static_cast<unsigned>(n);
    return ((cells & leaves[0]) << rows) | ((cells & leaves[1]) >> rows) | ((cells & leaves[2]) << 1U) |
           ((cells & leaves[3]) >> 1U);
  }
  // The cells that can leave by a side of `leaves` onto one of those given: Onward backwards.
  Mask Leaving(Mask cells, const std::array<Mask, 4>& leaves) const {
    const auto rows = static_cast<unsigned>(n);
    return ((cells >> rows) & leaves[0]) | ((cells << rows) & leaves[1]) | ((cells >> 1U) & leaves[2]) |
           ((cells << 1U) & leaves[3]);
  }
  // KnownOpen's cells by side: the sides known open, and the unknown ones of and into the treasure.
  Mask KnownOpenMask(int side) const {
    const auto i = static_cast<std::size_t>(side);
    Mask treasureSides = Bit(treasure);
    if (treasure >= 0) {
      if (const int from = Next(treasure, side ^ 1); from >= 0) treasureSides |= Bit(from);
    }
    return openSide[i] | (unknownSide[i] & treasureSides);
  }
  Mask MaskOf(const std::vector<int>& cells) const {
    if (!masks) return 0;  // a larger board's cells have no bits
    Mask m = 0;
    for (int c : cells) m |= Bit(c);
    return m;
  }
  // The cells Threat counts a ghost for: within `speed` king moves of one, home aside (`at`: the ghosts' cells).
  Mask ThreatMask(Mask at) const { return Within(at, speed) & ~Bit(home); }
  // The cells within `moves` king moves of those given.
  Mask Within(Mask at, int moves) const {
    Mask within = at;
    for (int k = 0; k < moves && within != 0 && within != board; ++k) {
      const Mask row = within | ((within << 1U) & notFirstColumn) | ((within >> 1U) & notLastColumn);
      within = (row | (row << static_cast<unsigned>(n)) | (row >> static_cast<unsigned>(n))) & board;
    }
    return within;
  }
  int Next(int cell, int side) const { return neighbours[static_cast<std::size_t>(cell * 4 + side)]; }
  const TileManager& Tile(int cell) const {
    return grid.Cell(zOf[static_cast<std::size_t>(cell)], xOf[static_cast<std::size_t>(cell)]);
  }
  std::size_t Pair(int a, int b) const { return static_cast<std::size_t>(a * cellCount + b); }
  int Chebyshev(int a, int b) const { return chebyshev != nullptr ? chebyshev[Pair(a, b)] : cw::Chebyshev(a, b, n); }
  int Manhattan(int a, int b) const { return manhattan != nullptr ? manhattan[Pair(a, b)] : cw::Manhattan(a, b, n); }
  int Toward(int from, int to) const { return toward != nullptr ? toward[Pair(from, to)] : cw::Toward(from, to, n); }

  // Ghosts that reach `cell` in their turn if the hero's turn ends there; none at home, where it waits.
  int Threat(int cell, const std::vector<int>& at) const {
    if (cell == home) return 0;
    int threats = 0;
    for (int g : at) threats += Chebyshev(g, cell) <= speed ? 1 : 0;
    return threats;
  }
  int Margin(int cell, const std::vector<int>& at) const {
    int nearest = kFar;
    for (int g : at) nearest = std::min(nearest, Chebyshev(g, cell));
    return nearest;
  }

  // Where each possible ghost is after its turn, the hero's having ended on `cell`.
  void Reply(std::vector<int>& out, const std::vector<int>& at, int cell) const {
    out.clear();
    for (int g : at) {
      int p = g;
      const bool sleeps = g == sleepingOn && Manhattan(g, cell) > 3;
      if (cell != home && !sleeps) {
        for (int k = 0; k < speed && p != cell; ++k) p = Toward(p, cell);
      }
      if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    }
  }

  // How stepping onto a cell goes (the ghost aside): never (a trap the hero
  // cannot pass), it may end the turn there (an unexplored tile may hold a
  // web, the treasure is picked up), or the walk goes on.
  enum class Entry : std::uint8_t { Never, Stops, Passes };
  Entry EntryOf(int cell, bool bold) const {
    const int kind = bold ? 1 : 0;
    if (masks) {
      const Mask bit = Bit(cell);
      return (never[kind] & bit) != 0 ? Entry::Never : (stops[kind] & bit) != 0 ? Entry::Stops : Entry::Passes;
    }
    return entries[kind][static_cast<std::size_t>(cell)];
  }
  std::vector<Entry> entries[2];  // EntryOf, timid and bold
  std::array<int, 9> entriesKey{};
  // Worked out again only when the board or what the hero may do about traps has changed.
  void KnowEntries(std::uint64_t knowledge) {
    const std::array<int, 9> key = {static_cast<int>(knowledge & 0x7fffffff),
                                    static_cast<int>(knowledge >> 31U),
                                    treasure,
                                    carrying ? 1 : 0,
                                    canBurnWebs ? 1 : 0,
                                    canClosePortals ? 1 : 0,
                                    blocksPikes ? 1 : 0,
                                    curesPoison ? 1 : 0,
                                    throughPortals ? 1 : 0};
    if (key == entriesKey && entries[0].size() == static_cast<std::size_t>(n * n)) return;
    entriesKey = key;
    for (int bold = 0; bold < 2; ++bold) {
      entries[bold].resize(static_cast<std::size_t>(n * n));
      never[bold] = stops[bold] = passes[bold] = 0;
    }
    if (masks) {
      // By masks only: the cells with no trap seen on them are told apart by what is known of them
      // alone, and the few with one looked at each.
      const Mask known = (visitedBits | cleanBits) & ~(carrying ? 0 : Bit(treasure));
      for (int bold = 0; bold < 2; ++bold) {
        passes[bold] = known & ~seenTrapBits & board;
        stops[bold] = ~known & ~seenTrapBits & board;
      }
      for (Mask m = seenTrapBits; m != 0; m &= m - 1) {
        const int c = std::countr_zero(m);
        const std::array<Entry, 2> both = WorkOutEntries(c);
        for (int bold = 0; bold < 2; ++bold) {
          const Entry entry = both[static_cast<std::size_t>(bold)];
          (entry == Entry::Never ? never : entry == Entry::Stops ? stops : passes)[bold] |= Bit(c);
        }
      }
      return;
    }
    for (int c = 0; c < n * n; ++c) {
      const std::array<Entry, 2> both = WorkOutEntries(c);
      for (int bold = 0; bold < 2; ++bold) {
        entries[bold][static_cast<std::size_t>(c)] = both[static_cast<std::size_t>(bold)];
      }
    }
  }
  // EntryOf's cells, timid and bold: on boards searched by masks, in place of `entries`.
  Mask never[2] = {0, 0}, stops[2] = {0, 0}, passes[2] = {0, 0};
  Mask visitedBits = 0, cleanBits = 0, seenTrapBits = 0;  // the facts of the same names, by masks
  // EntryOf a cell, timid and bold, from one look at its tile.
  std::array<Entry, 2> WorkOutEntries(int cell) const {
    const auto i = static_cast<std::size_t>(cell);
    if ((*seenTrap)[i] != 0) {
      const TileManager& t = Tile(cell);
      if (t.isTrap) {
        const auto crossed = [](bool can) { return can ? Entry::Passes : Entry::Never; };
        if (t.isWebTrap)
          return {canBurnWebs ? Entry::Passes : Entry::Never, canBurnWebs ? Entry::Passes : Entry::Stops};
        if (t.isPortalTrap) {
          const Entry e = canClosePortals ? Entry::Passes : (throughPortals ? Entry::Stops : Entry::Never);
          return {e, e};
        }
        if (t.isPikeTrap) return {crossed(blocksPikes), Entry::Passes};
        if (t.isPoisonDartsTrap) return {crossed(curesPoison), Entry::Passes};
      }
    }
    // The treasure is picked up where it lies; a trap sensed beside a cell makes it a worse place to
    // end, not a wall.
    const bool known = (carrying || cell != treasure) && ((*visited)[i] != 0 || (*clean)[i] != 0);
    const Entry e = known ? Entry::Passes : Entry::Stops;
    return {e, e};
  }

  // A side walked through or shown open; the treasure's own sides count too, as the hero
  // walks in by one of them to take it.
  bool KnownOpen(int cell, int side, int to) const {
    const Side known = sides[static_cast<std::size_t>(cell * 4 + side)];
    return known == Side::Open || (known == Side::Unknown && (cell == treasure || to == treasure));
  }

  // Distances over what may be passable (known walls and never-entered cells
  // aside) from the given cells; the way the treasure or home is measured.
  // `knownOnly`: over sides known open alone.
  void DistancesFrom(std::vector<int>& dist, const std::vector<int>& from, bool bold, bool knownOnly = false) const {
    if (masks) {
      DistancesFrom(dist, MaskOf(from), bold, knownOnly);
      return;
    }
    dist.assign(static_cast<std::size_t>(n * n), kFar);
    std::vector<int>& frontier = queue;
    frontier.clear();
    for (int c : from) {
      dist[static_cast<std::size_t>(c)] = 0;
      frontier.push_back(c);
    }
    for (std::size_t head = 0; head < frontier.size(); ++head) {
      const int at = frontier[head];
      for (int side = 0; side < 4; ++side) {
        const int to = Next(at, side);
        if (to < 0 || sides[static_cast<std::size_t>(at * 4 + side)] == Side::Wall) continue;
        if (knownOnly && !KnownOpen(at, side, to)) continue;
        if (dist[static_cast<std::size_t>(to)] != kFar) continue;
        if ((EntryOf(to, bold) == Entry::Never || ghostOn[static_cast<std::size_t>(to)] != 0) && to != hero) continue;
        dist[static_cast<std::size_t>(to)] = dist[static_cast<std::size_t>(at)] + 1;
        frontier.push_back(to);
      }
    }
  }

  // DistancesFrom the cells given, on boards searched by masks.
  void DistancesFrom(std::vector<int>& dist, Mask from, bool bold, bool knownOnly) const {
    dist.assign(static_cast<std::size_t>(n * n), kFar);
    const Mask enterable = (~(never[bold ? 1 : 0] | ghostOnMask) | Bit(hero)) & board;
    std::array<Mask, 4> leaves = passable;  // by side, the cells a step across it may leave from
    if (knownOnly) {
      for (int side = 0; side < 4; ++side) leaves[static_cast<std::size_t>(side)] &= KnownOpenMask(side);
    }
    Mask reached = from;
    Mask layer = from;
    for (int d = 0; layer != 0; ++d) {
      for (Mask m = layer; m != 0; m &= m - 1) dist[static_cast<std::size_t>(std::countr_zero(m))] = d;
      layer = Onward(layer, leaves) & enterable & ~reached;
      reached |= layer;
    }
  }

  // The cells the hero can end this turn on from `start` with `steps`, with the
  // way to each (by the cell each is stepped onto from): a way may cross an unknown side only from a cell
  // the ghost cannot reach (a hidden wall ends the turn there), and may stop
  // on a cell that can end the turn only if the ghost cannot reach it.
  struct Reach {
    std::vector<int> dist, parent;  // cell by cell
    std::vector<int> frontier;      // its own: a search may ask questions that search again
    Mask reached = 0;               // the cells reached, on boards searched by masks
    // On boards searched by masks: the cells first reached at each distance (`depth` of them), those
    // of them a walk goes on from, and by side the cells a step across it may leave from.
    std::array<Mask, kMaskCells + 1> layers{};
    int depth = 0;
    Mask goesOn = 0;
    std::array<Mask, 4> leaves{};
    int start = -1;
  };
  void Reachable(Reach& r, int start, int steps, const std::vector<int>& at, bool bold, bool startToo = false,
                 bool avoidPinned = false, bool carrier = false) const {
    if (masks) {
      ReachableByMasks(r, start, steps, at, bold, startToo, avoidPinned, carrier);
      return;
    }
    // A carrier caught is a run lost: it never tries an unknown side within the ghost's reach.
    const bool mayBump = ranger || (riskBumps && !carrier);
    // With a known way home, it keeps to known ground: a hidden wall would hold it for the ghost.
    const bool knownGround = carrier && carrierOnKnownGround && !ranger && !bold;
    r.dist.assign(static_cast<std::size_t>(n * n), kFar);
    r.parent.resize(static_cast<std::size_t>(n * n));
    const auto threatened = [&](int c) { return Threat(c, at) > 0; };
    const auto ghostOnIt = [&](int c) { return std::find(at.begin(), at.end(), c) != at.end(); };
    r.start = start;
    std::vector<int>& frontier = r.frontier;
    frontier.assign(1, start);
    r.dist[static_cast<std::size_t>(start)] = 0;
    for (std::size_t head = 0; head < frontier.size(); ++head) {
      const int u = frontier[head];
      const int d = r.dist[static_cast<std::size_t>(u)];
      if (d >= steps) continue;
      const auto unsafe = [&](int c) { return threatened(c) || (avoidPinned && Pinned(c)); };
      int unsafeHere = -1;  // worked out when first asked
      for (int side = 0; side < 4; ++side) {
        const int v = Next(u, side);
        const Side known = v >= 0 ? sides[static_cast<std::size_t>(u * 4 + side)] : Side::Edge;
        if (v < 0 || known == Side::Wall || r.dist[static_cast<std::size_t>(v)] != kFar) continue;
        if (knownGround && !KnownOpen(u, side, v)) continue;
        // A bump keeps the ranger one step; anyone else stays where it bumped.
        // A bump keeps the hero where it is: that must be out of the ghost's reach, and not where
        // the ghost comes next to it with no known way out (from the start the hero is there anyway,
        // unless the question is how it gets away next turn).
        // (A hero that has just walked in knows the side it came by: one to a cell it has stood on may be open.)
        const bool cameBy = u == start && startToo && (*visited)[static_cast<std::size_t>(v)] != 0;
        if (known == Side::Unknown && !mayBump && (u != start || startToo) && !cameBy && !bold) {
          if (unsafeHere < 0) unsafeHere = unsafe(u) ? 1 : 0;
          if (unsafeHere != 0) continue;
        }
        const Entry entry = EntryOf(v, bold || braveTraps);
        if (entry == Entry::Never || ghostOnIt(v)) continue;
        if (entry == Entry::Stops && unsafe(v) && !bold) continue;
        r.dist[static_cast<std::size_t>(v)] = d + 1;
        r.parent[static_cast<std::size_t>(v)] = u;
        if (entry == Entry::Passes) frontier.push_back(v);
      }
    }
  }
  // Reachable a layer at a time, with the same answer: the cells reached and, read back by WayTo, the
  // same way to each. The cell-by-cell search takes each layer's cells in the order it found them,
  // each one's sides in order, so the way it keeps to a cell is the one whose sides, read from the
  // start, come first in that order among all the shortest ways: WayTo picks that one.
  void ReachableByMasks(Reach& r, int start, int steps, const std::vector<int>& at, bool bold, bool startToo,
                        bool avoidPinned, bool carrier) const {
    const bool mayBump = ranger || (riskBumps && !carrier);
    const bool knownGround = carrier && carrierOnKnownGround && !ranger && !bold;
    const int kind = bold || braveTraps ? 1 : 0;
    const Mask ghostAt = MaskOf(at);
    const Mask threat = ThreatMask(ghostAt);
    // Pinned can only hold a step beyond the ghosts' reach; asked lazily, as the cells come up.
    Mask ringed = 0;
    if (avoidPinned && !bold) {
      const Mask near = Within(MaskOf(ghosts), speed);
      ringed = Within(near, 1) & ~near & ~Bit(home);
    }
    Mask asked = 0, pinnedCells = 0;
    const auto askPinned = [&](Mask cells) {
      for (Mask m = cells & ringed & ~threat & ~asked; m != 0; m &= m - 1) {
        const int c = std::countr_zero(m);
        if (Pinned(c)) pinnedCells |= Bit(c);
      }
      asked |= cells & ringed;
    };
    const Mask startBit = Bit(start);
    // Sides that are not known: held from an unsafe cell (the start only when asked about it and
    // not come in by that side).
    std::array<Mask, 4> unknownHeld{};
    for (int side = 0; side < 4; ++side) {
      const auto i = static_cast<std::size_t>(side);
      r.leaves[i] = passable[i];
      if (knownGround) r.leaves[i] &= KnownOpenMask(side);
      if (!mayBump && !bold) {
        unknownHeld[i] = unknownSide[i] & r.leaves[i];
        const int to = Next(start, side);
        if (!startToo || (to >= 0 && (*visited)[static_cast<std::size_t>(to)] != 0)) unknownHeld[i] &= ~startBit;
      }
    }
    const Mask barred = never[kind] | ghostAt;
    r.start = start;
    r.goesOn = passes[kind] | startBit;
    r.layers[0] = startBit;
    r.depth = 1;
    Mask reached = startBit;
    Mask layer = startBit;
    for (int d = 0; d < steps && layer != 0; ++d) {
      // Unknown sides into new ground from this layer: whether they are held needs the cell's pin.
      askPinned(layer & Leaving(board & ~reached, unknownHeld));
      const Mask held = layer & (threat | pinnedCells);
      for (int side = 0; side < 4; ++side) {
        r.leaves[static_cast<std::size_t>(side)] &= ~(unknownHeld[static_cast<std::size_t>(side)] & held);
      }
      Mask next = Onward(layer, r.leaves) & ~reached & ~barred;
      if (!bold) {
        // A cell that may end the turn, where the ghost can come, is not stepped onto.
        askPinned(next & stops[kind]);
        next &= ~(stops[kind] & (threat | pinnedCells));
      }
      if (next == 0) break;
      reached |= next;
      r.layers[static_cast<std::size_t>(r.depth++)] = next;
      layer = next & passes[kind];
    }
    r.reached = reached;
  }
  // The cells from the one after the start to `target` (reached) along Reachable's way.
  void WayTo(const Reach& r, int target, std::vector<int>& way) const {
    way.clear();
    if (!masks) {
      for (int c = target; c != r.start; c = r.parent[static_cast<std::size_t>(c)]) way.push_back(c);
      std::reverse(way.begin(), way.end());
      return;
    }
    int depth = 0;
    while ((r.layers[static_cast<std::size_t>(depth)] & Bit(target)) == 0) ++depth;
    // Back from the target: by distance, the cells on some shortest way to it.
    std::array<Mask, kMaskCells + 1> onWay;  // left unset: only depths 0 to `depth` are written and read
    onWay[static_cast<std::size_t>(depth)] = Bit(target);
    for (int d = depth - 1; d >= 0; --d) {
      const auto i = static_cast<std::size_t>(d);
      onWay[i] = Leaving(onWay[i + 1], r.leaves) & r.layers[i] & r.goesOn;
    }
    // Then forward, by the first side that stays on one.
    int at = r.start;
    for (int d = 1; d <= depth; ++d) {
      for (int side = 0; side < 4; ++side) {
        const int to = Next(at, side);
        if ((r.leaves[static_cast<std::size_t>(side)] & Bit(at)) != 0 &&
            (onWay[static_cast<std::size_t>(d)] & Bit(to)) != 0) {
          at = to;
          break;
        }
      }
      way.push_back(at);
    }
  }
  // The cells Reachable reaches (avoidPinned aside), a layer at a time; `at` are the ghosts' cells,
  // `unsafe` ThreatMask(at).
  Mask ReachableMask(int start, int steps, Mask at, Mask unsafe, bool bold, bool startToo, bool carrier) const {
    const bool mayBump = ranger || (riskBumps && !carrier);
    const bool knownGround = carrier && carrierOnKnownGround && !ranger && !bold;
    const int kind = bold || braveTraps ? 1 : 0;
    Mask barred = never[kind] | at;
    if (!bold) barred |= stops[kind] & unsafe;
    const Mask startBit = Bit(start);
    // By side, the cells a step across it may leave from: the same for every layer.
    std::array<Mask, 4> leaves{};
    for (int side = 0; side < 4; ++side) {
      const auto i = static_cast<std::size_t>(side);
      leaves[i] = passable[i];
      if (knownGround) leaves[i] &= KnownOpenMask(side);
      if (!mayBump && !bold) {
        // No unknown side from a cell in the ghost's reach (Reachable says when the start is spared).
        Mask held = unknownSide[i] & unsafe;
        const int to = Next(start, side);
        if (!startToo || (to >= 0 && (*visited)[static_cast<std::size_t>(to)] != 0)) held &= ~startBit;
        leaves[i] &= ~held;
      }
    }
    Mask reached = startBit;
    Mask layer = startBit;
    for (int d = 0; d < steps && layer != 0; ++d) {
      const Mask next = Onward(layer, leaves) & ~reached & ~barred;
      reached |= next;
      layer = next & passes[kind];
    }
    return reached;
  }
  Reach Reachable(int start, int steps, const std::vector<int>& at, bool bold, bool startToo = false,
                  bool avoidPinned = false, bool carrier = false) const {
    Reach r;
    Reachable(r, start, steps, at, bold, startToo, avoidPinned, carrier);
    return r;
  }

  // Whether a turn cut short (a bump, a web) on `cell` would leave the hero pinned: the ghost
  // flies next to it and no known side leads out of its reach. Asked of few cells, so worked out
  // when first asked.
  bool Pinned(int cell) const {
    if (pinned.empty()) pinned.assign(static_cast<std::size_t>(n * n), -1);
    std::int8_t& known = pinned[static_cast<std::size_t>(cell)];
    if (known < 0) {
      bool caught = cell != home && Margin(cell, ghosts) == speed + 1;
      if (caught) {
        Reply(pinnedReply, ghosts, cell);
        caught = !CanGetAway(cell, pinnedReply, nextRate);
      }
      known = caught ? 1 : 0;
    }
    return known != 0;
  }
  mutable std::vector<std::int8_t> pinned;
  mutable std::vector<int> pinnedReply;  // kept for its room, as the lists below

  // How many cells the hero on `from`, the ghosts having replied, could end its
  // next turn on out of their reach: none is a trap, few is a dead end closing.
  int Freedom(int from, const std::vector<int>& at, int steps) const {
    if (from == home || at.empty()) return kRoomy;
    // By masks the ghosts are a set, as the answer takes them: no list to copy or compare.
    const Mask atMask = masks ? MaskOf(at) : 0;
    if (masks) {
      for (const MaskRecall& known : maskFreedoms) {
        if (known.at == atMask && known.from == from && known.steps == steps) return known.result;
      }
    } else {
      for (const Recall& known : freedoms) {
        if (known.from == from && known.steps == steps && known.at == at) return known.result;
      }
    }
    // Already in its reach, the hero must get away by a side it knows: a hidden wall would keep it there.
    int cells = 0;
    if (masks) {
      const Mask unsafe = ThreatMask(atMask);
      const Mask safe = ReachableMask(from, steps, atMask, unsafe, false, true, false) & ~unsafe & ~Bit(treasure);
      cells = std::min(std::popcount(safe), kRoomy);
    } else {
      Reach& r = freedomReach;
      Reachable(r, from, steps, at, false, true);
      for (int c = 0; c < n * n && cells < kRoomy; ++c) {
        if (r.dist[static_cast<std::size_t>(c)] != kFar && Threat(c, at) == 0 && c != treasure) ++cells;
      }
    }
    if (masks) {
      maskFreedoms.push_back({atMask, from, steps, cells});
    } else {
      freedoms.push_back({from, steps, at, cells});
    }
    return cells;
  }
  bool CanGetAway(int from, const std::vector<int>& at, int steps) const { return Freedom(from, at, steps) > 0; }
  static constexpr int kRoomy = 8;  // cells enough to count a place as open

  // Answers already worked out in this decision: many ends lead to the same questions.
  struct Recall {
    int from = 0;
    int steps = 0;
    std::vector<int> at;
    int result = 0;
  };
  mutable std::vector<Recall> freedoms, carries;
  // Freedom's answers on boards searched by masks, where the ghosts are a mask: a short entry to scan.
  struct MaskRecall {
    Mask at = 0;
    int from = 0, steps = 0, result = 0;
  };
  mutable std::vector<MaskRecall> maskFreedoms;
  mutable Reach freedomReach, carryReach;
  mutable std::vector<int> walkAt, walkNext;  // WalksHome's ghosts, this turn's and the next
  mutable std::vector<int> queue;             // the breadth-first frontier, kept for its capacity
  // The decision's own lists, kept for their room.
  Mask targetCells = 0;  // `targets`, on boards searched by masks
  std::vector<int> targets, homeDist, treasureDist, exploreDist, wakeDist, zone, source, after, afterTaking, replied,
      elsewhere;
  std::vector<std::pair<double, int>> ends;
  Reach reach;

  // Whether a carrier on `from`, with the ghosts where they are, gets home:
  // each turn it walks four steps to the cell nearest home the ghost cannot
  // reach, the ghost replies; the run is won on arrival.
  bool CarriesHome(int from, const std::vector<int>& ghostsNow, const std::vector<int>& toHome) const {
    for (const Recall& known : carries) {
      if (known.from == from && known.at == ghostsNow) return known.result != 0;
    }
    const bool gets = WalksHome(from, ghostsNow, toHome);
    carries.push_back({from, 0, ghostsNow, gets ? 1 : 0});
    return gets;
  }
  bool WalksHome(int from, const std::vector<int>& ghostsNow, const std::vector<int>& toHome) const {
    std::vector<int>& at = walkAt;
    at = ghostsNow;
    int position = from;
    Reach& r = carryReach;
    for (int turn = 0; turn < 3 * n; ++turn) {
      int best = -1;
      const auto better = [&](int c) {
        if (best < 0 || toHome[static_cast<std::size_t>(c)] < toHome[static_cast<std::size_t>(best)] ||
            (toHome[static_cast<std::size_t>(c)] == toHome[static_cast<std::size_t>(best)] &&
             Margin(c, at) > Margin(best, at))) {
          best = c;
        }
      };
      if (masks) {
        const Mask ghostsAt = MaskOf(at);
        const Mask unsafe = ThreatMask(ghostsAt);
        const Mask reached = ReachableMask(position, 4, ghostsAt, unsafe, false, false, true);
        if ((reached & Bit(home)) != 0) return true;
        for (Mask m = reached & ~unsafe; m != 0; m &= m - 1) better(std::countr_zero(m));
      } else {
        Reachable(r, position, 4, at, false, false, false, true);
        if (r.dist[static_cast<std::size_t>(home)] <= 4) return true;
        for (int c = 0; c < n * n; ++c) {
          if (r.dist[static_cast<std::size_t>(c)] != kFar && Threat(c, at) == 0) better(c);
        }
      }
      if (best < 0 || (best == position && turn > 0 && at.empty())) return false;
      Reply(walkNext, at, best);
      at.swap(walkNext);
      position = best;
    }
    return false;
  }
};

ExpertBot::ExpertBot(std::uint64_t seed, bool maskSearches)
    : random_(seed ^ 0x51ed270b27a4c3a5ULL), maskSearches_(maskSearches) {}
ExpertBot::~ExpertBot() = default;

std::optional<InputEvent> ExpertBot::Decide(const SceneController& scene) {
  if (HintHoldsTheTurn(scene)) return CloseTopHint(scene);
  const int n = scene.tilesMatrix.Size();
  if (n == 0) return std::nullopt;
  if (n != n_) Reset(n);
  if (scene.currentState == GameState::SetPlayersStartPoint) {
    // Near the middle: room on every side, and a home the ghost cannot wall in with one tile.
    const int z = n / 2 - random_.Range(0, 1);
    const int x = n / 2 - random_.Range(0, 1);
    return TapCell{z, x};
  }
  const PlayerManager* hero = scene.ActivePlayer();
  if (hero == nullptr || hero->isDead || hero->CurrentTile() == nullptr) return std::nullopt;
  FollowTheGhost(scene, *hero);
  if (scene.currentState == GameState::UseAbility) return Cast(scene, *hero);
  if (scene.currentState != GameState::PlayersTurn || hero->isMoving || hero->StepsLeft() <= 0) return std::nullopt;
  return Plan(scene, *hero);
}

std::optional<InputEvent> ExpertBot::Plan(const SceneController& scene, const PlayerManager& hero) {
  const Situation now = SituationOf(scene, hero);
  if (planned_ == now && !newTurn_) {
    if (waitingForSkip_) {
      if (!scene.isSkipButtonInteractable) return std::nullopt;
      waitingForSkip_ = false;
      homeWaits_ = hero.home.Get() == hero.CurrentTile() ? homeWaits_ + 1 : 0;
      return PressButton{"skip"};
    }
    // The input sent takes a tick or two to show; one that changed nothing is planned anew.
    constexpr int kPatience = 4;
    if (++planAge_ < kPatience) return std::nullopt;
  }
  // What the board shows is read only when something is to be decided: it is the same until then.
  Remember(scene, hero);
  planned_ = now;
  planAge_ = 0;
  waitingForSkip_ = false;
  if (auto next = FollowPath(scene, hero, now)) return next;
  path_.clear();
  pathPlan_ = now;
  return Step(scene, hero);
}

// The ways out of Decide above that give nothing and change nothing once it has followed the ghost
// on this scene (following it again finds nothing new).
bool ExpertBot::Idle(const SceneController& scene) const {
  if (HintHoldsTheTurn(scene) || scene.tilesMatrix.Size() != n_ ||
      scene.currentState == GameState::SetPlayersStartPoint)
    return false;
  const PlayerManager* hero = scene.ActivePlayer();
  if (hero == nullptr || hero->isDead || hero->CurrentTile() == nullptr) return true;
  if (scene.currentState == GameState::UseAbility) return false;
  return scene.currentState != GameState::PlayersTurn || hero->isMoving || hero->StepsLeft() <= 0;
}

// The next step of the way planned, if the hero has come one step along it, the ghost sleeps and
// the board is as it was planned on: the plan would choose the same end again (it is still
// reachable, and no other end has got better), so it is not worked out again.
std::optional<InputEvent> ExpertBot::FollowPath(const SceneController& scene, const PlayerManager& hero,
                                                const Situation& now) {
  if (path_.size() < 2 || newTurn_ || knowledge_ != pathKnowledge_ || now.cell != path_.front()) return std::nullopt;
  // With the ghost awake every step is weighed again: a step nearer to it may open a better end.
  if (now.ghostAwake) return std::nullopt;
  if (now.stepsLeft > lastStepsLeft_ || now.ghostCell != pathPlan_.ghostCell || now.ghostSeen != pathPlan_.ghostSeen ||
      now.ghostAwake != pathPlan_.ghostAwake || now.treasureSeen != pathPlan_.treasureSeen ||
      now.carrying != pathPlan_.carrying || now.items != pathPlan_.items) {
    return std::nullopt;
  }
  const int next = path_[1];
  const TileManager& t = scene.tilesMatrix.Cell(next / n_, next % n_);
  if (!Offered(t)) return std::nullopt;
  path_.erase(path_.begin());
  lastStepsLeft_ = hero.StepsLeft();
  homeWaits_ = 0;
  return TapCell{t.z, t.x};
}

ExpertBot::Situation ExpertBot::SituationOf(const SceneController& scene, const PlayerManager& hero) {
  Situation s;
  s.cell = hero.CurrentTile()->z * scene.tilesMatrix.Size() + hero.CurrentTile()->x;
  s.stepsLeft = hero.StepsLeft();
  if (const GhostManager* ghost = scene.ghostManager; ghost != nullptr) {
    const TileManager* on = ghost->isGhostVisible ? ghost->CurrentTile() : nullptr;  // an unseen one is not peeked at
    s.ghostCell = on != nullptr ? on->z * scene.tilesMatrix.Size() + on->x : -1;
    s.ghostSeen = ghost->isGhostVisible;
    s.ghostAwake = ghost->isGhostActive;
  }
  s.treasureSeen = IsShown(scene.treasure);
  s.carrying = hero.haveTreasure;
  s.items = hero.torchCount + 8 * hero.nullMagicCount + 64 * hero.antidoteCount + 512 * hero.knightAbilityCD;
  return s;
}

void ExpertBot::Reset(int n) {
  n_ = n;
  view_.reset();  // its lists are of the board it was made for
  const auto cells = static_cast<std::size_t>(n * n);
  board_.n = n;
  board_.zOf.resize(cells);
  board_.xOf.resize(cells);
  board_.neighbours.resize(cells * 4);
  board_.pairs = maskSearches_ ? PairTablesFor(n) : nullptr;
  board_.notFirstColumn = board_.notLastColumn = board_.cells = 0;
  for (int c = 0; c < n * n; ++c) {
    board_.cells |= CellBit(c);
    if (c % n != 0) board_.notFirstColumn |= CellBit(c);
    if (c % n != n - 1) board_.notLastColumn |= CellBit(c);
  }
  unknownSides_.assign(cells, 0);
  sidesLearntOn_ = 0;
  knownSides_.assign(cells * 4, static_cast<std::uint8_t>(Side::Unknown));
  for (int c = 0; c < n * n; ++c) {
    board_.zOf[static_cast<std::size_t>(c)] = c / n;
    board_.xOf[static_cast<std::size_t>(c)] = c % n;
    static constexpr int kDz[4] = {1, -1, 0, 0};
    static constexpr int kDx[4] = {0, 0, 1, -1};
    for (int side = 0; side < 4; ++side) {
      const int nz = c / n + kDz[side];
      const int nx = c % n + kDx[side];
      const bool onBoard = nz >= 0 && nz < n && nx >= 0 && nx < n;
      board_.neighbours[static_cast<std::size_t>(c * 4 + side)] = onBoard ? nz * n + nx : -1;
      // The board's edge is known from the start (learnt as the first look would have learnt it).
      if (onBoard) {
        unknownSides_[static_cast<std::size_t>(c)] |= static_cast<std::uint8_t>(1U << static_cast<unsigned>(side));
      } else {
        knownSides_[static_cast<std::size_t>(c * 4 + side)] = static_cast<std::uint8_t>(Side::Edge);
        ++knowledge_;
      }
    }
  }
  visited_.assign(cells, 0);
  seenTrap_.assign(cells, 0);
  clean_.assign(cells, 0);
  suspect_.assign(cells, 0);
  lairPossible_.assign(cells, 1);
  lairPossibleMask_ = board_.cells;
  treasureMaybe_.assign(cells, 1);
  visitedMask_ = cleanMask_ = seenTrapMask_ = noTrapMask_ = castOn_ = 0;
  treasureMaybeMask_ = ~Mask{0};
  ghostMaybe_.clear();
  ghostWasAwake_ = false;
  ghostTurnUnder_ = false;
  newTurn_ = false;
  turnEndedOn_ = -1;
  lastTile_ = -1;
  lastStepsLeft_ = 0;
  turnStarts_.clear();
  seenTurn_ = 0;
  detour_ = -1;
  headlong_ = false;
  homeWaits_ = 0;
  planned_.reset();
  waitingForSkip_ = false;
  planAge_ = 0;
}

// Runs on every tick: the ghost's turn shows its marker while it flies.
void ExpertBot::FollowTheGhost(const SceneController& scene, const PlayerManager& hero) {
  const GhostManager* ghost = scene.ghostManager;
  if (ghost == nullptr) return;
  const bool marker = IsShown(ghost->backgroundIcon);
  // Most ticks neither wake the ghost nor raise or drop its marker: nothing to follow.
  if (marker == ghostTurnUnder_ && (ghostWasAwake_ || !ghost->isGhostActive)) return;
  FollowTheGhostTurn(hero, *ghost, marker);
}

void ExpertBot::FollowTheGhostTurn(const PlayerManager& hero, const GhostManager& ghost, bool marker) {
  const int n = n_;
  const int at = hero.CurrentTile()->z * n + hero.CurrentTile()->x;
  if (ghost.isGhostActive && !ghostWasAwake_) {
    ghostWasAwake_ = true;
    // It woke as the hero came within three steps of its lair.
    ghostMaybe_.clear();
    ++knowledge_;
    for (int c = 0; c < n * n; ++c) {
      if (lairPossible_[static_cast<std::size_t>(c)] != 0 && Manhattan(c, at, n) <= 3) ghostMaybe_.push_back(c);
    }
    for (int c = 0; c < n * n; ++c) {
      const bool lair = std::find(ghostMaybe_.begin(), ghostMaybe_.end(), c) != ghostMaybe_.end();
      treasureMaybe_[static_cast<std::size_t>(c)] = treasureMaybe_[static_cast<std::size_t>(c)] != 0 && lair;
      if (treasureMaybe_[static_cast<std::size_t>(c)] == 0) treasureMaybeMask_ &= ~CellBit(c);
    }
  }
  if (marker && !ghostTurnUnder_) turnEndedOn_ = at;
  if (!marker && ghostTurnUnder_) newTurn_ = true;
  if (!marker && ghostTurnUnder_ && !ghost.isGhostVisible && turnEndedOn_ >= 0) {
    // It flew straight at the hero, or waited while the hero was home; it struck no one, or it would show.
    const TileManager* home = hero.home.Get();
    const int homeCell = home != nullptr ? home->z * n + home->x : -1;
    const int speed = std::max(1, ghost.ghostSpeed);
    std::vector<int> next;
    for (int g : ghostMaybe_) {
      int p = g;
      bool struck = false;
      if (turnEndedOn_ != homeCell) {
        for (int k = 0; k < speed && !struck; ++k) {
          p = Toward(p, turnEndedOn_, n);
          struck = p == turnEndedOn_;
        }
      }
      if (!struck && std::find(next.begin(), next.end(), p) == next.end()) next.push_back(p);
    }
    if (next != ghostMaybe_) ++knowledge_;
    ghostMaybe_ = std::move(next);
  }
  ghostTurnUnder_ = marker;
}

void ExpertBot::Learn(std::vector<std::uint8_t>& facts, std::size_t i, std::uint8_t value) {
  if (facts[i] == value) return;
  facts[i] = value;
  ++knowledge_;
}

void ExpertBot::Remember(const SceneController& scene, const PlayerManager& hero) {
  const int n = n_;
  const TileGrid& grid = scene.tilesMatrix;
  const TileManager& here = *hero.CurrentTile();
  const int at = here.z * n + here.x;
  Learn(visited_, static_cast<std::size_t>(at), 1);
  Learn(treasureMaybe_, static_cast<std::size_t>(at), 0);
  visitedMask_ |= CellBit(at);
  treasureMaybeMask_ &= ~CellBit(at);
  // The game tells of a trap next to the hero after every step and at every turn start.
  bool sensed = false;
  std::array<int, 4> around{};
  int count = 0;
  for (const auto& [dz, dx] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
    const TileManager* t = grid.At(here.z + dz, here.x + dx);
    if (t == nullptr) continue;
    around[static_cast<std::size_t>(count++)] = t->z * n + t->x;
    sensed = sensed || (t->isTrap && !t->isExplored);
  }
  for (int i = 0; i < count; ++i) {
    const auto c = static_cast<std::size_t>(around[static_cast<std::size_t>(i)]);
    if (!sensed) {
      Learn(clean_, c, 1);
      cleanMask_ |= CellBit(static_cast<int>(c));
    }
    if (sensed && clean_[c] == 0 && visited_[c] == 0) Learn(suspect_, c, 1);
  }
  // The facts through plain pointers and a local count: a byte stored through a member vector may
  // alias any member, which would have every member read again after each store.
  std::uint8_t* const visited = visited_.data();
  std::uint8_t* const seenTrap = seenTrap_.data();
  std::uint8_t* const clean = clean_.data();
  std::uint8_t* const treasureMaybe = treasureMaybe_.data();
  std::uint8_t* const sides = knownSides_.data();
  std::uint8_t* const unknownSides = unknownSides_.data();
  std::uint64_t learnt = 0;
  const auto learn = [&learnt](std::uint8_t* facts, std::size_t i, std::uint8_t value) {
    if (facts[i] == value) return;
    facts[i] = value;
    ++learnt;
  };
  // Without mask searches the board is read whole, as the largest are (and the tests compare the two).
  const bool readByMasks = maskSearches_ && n * n <= kMaskCells;
  // Since the last look the hero has tried at most one step, from where it stood then (lastTile_),
  // and cast clairvoyance on castOn_. Standing there or one step on, it has come by no other tile
  // (caught on the way, it was sent home from next to lastTile_); any other way here, as a portal's
  // throw, has the whole board looked at.
  const bool oneStep = lastTile_ >= 0 && Manhattan(lastTile_, at, n) <= 1;
  const auto withNeighbours = [&](Mask cells) {
    const auto rows = static_cast<unsigned>(n);
    return (cells | (cells << rows) | (cells >> rows) | ((cells << 1U) & board_.notFirstColumn) |
            ((cells >> 1U) & board_.notLastColumn)) &
           board_.cells;
  };
  const auto lookAtCell = [&](int c, const TileManager& t) {
    const auto i = static_cast<std::size_t>(c);
    // lit: the hero has stood there (or clairvoyance showed all of it)
    if (visited[i] == 0 && t.centerVisited) {
      learn(visited, i, 1);
      visitedMask_ |= CellBit(c);
    }
    if (t.isTrap && t.visibleTrap) {
      if (seenTrap[i] == 0) seenTrapMask_ |= CellBit(c);
      learn(seenTrap, i, 1);
    } else if (seenTrap[i] != 0 && !t.isTrap) {
      learn(seenTrap, i, 0);  // burnt, closed or spent: the model is gone
      seenTrapMask_ &= ~CellBit(c);
    }
    if (seenTrap[i] == 0 && !t.isTrap) noTrapMask_ |= CellBit(c);  // for good: no trap is laid once the board is made
    if (t.isClairvoyanceUsed) {
      learn(clean, i, 1);  // what it held is shown
      cleanMask_ |= CellBit(c);
      learn(treasureMaybe, i, treasureMaybe[i] != 0 && t.isCurrentTreasureTile ? 1 : 0);
      if (treasureMaybe[i] == 0) treasureMaybeMask_ &= ~CellBit(c);
    }
  };
  if (readByMasks) {
    // A cell stood on, free of traps for good, cleared of hidden ones and of the treasure has nothing
    // more to show above. One free of traps shows only what stepping onto it or clairvoyance shows.
    const Mask settled = visitedMask_ & noTrapMask_ & cleanMask_ & ~treasureMaybeMask_;
    Mask look = board_.cells & ~settled;
    if (oneStep) look &= ~noTrapMask_ | withNeighbours(CellBit(lastTile_)) | CellBit(at) | castOn_;
    for (Mask m = look; m != 0; m &= m - 1) {
      const int c = std::countr_zero(m);
      lookAtCell(c, grid.Cell(board_.zOf[static_cast<std::size_t>(c)], board_.xOf[static_cast<std::size_t>(c)]));
    }
  } else {
    // Row by row: a cell's row and column are counted, not divided out.
    for (int c = 0, z = 0; z < n; ++z) {
      for (int x = 0; x < n; ++x, ++c) lookAtCell(c, grid.Cell(z, x));
    }
  }
  // A side once known stays known (walls stand, a side walked through stays lit): only the
  // unknown ones are looked at again.
  const auto lookAtSides = [&](int c) {
    const auto i = static_cast<std::size_t>(c);
    const unsigned unknown = unknownSides[i];
    if (unknown == 0) return;
    const TileManager& t = grid.Cell(board_.zOf[i], board_.xOf[i]);
    for (int side = 0; side < 4; ++side) {
      if ((unknown & (1U << static_cast<unsigned>(side))) == 0) continue;
      Side shown = Side::Unknown;
      if (Drawn(t.*kPieces[side])) {
        shown = Side::Wall;
      } else if (t.*kLit[side]) {
        shown = Side::Open;  // walked through, or shown by clairvoyance
      }
      if (shown == Side::Unknown) continue;
      learn(sides, static_cast<std::size_t>(c * 4 + side), static_cast<std::uint8_t>(shown));
      unknownSides[i] &= static_cast<std::uint8_t>(~(1U << static_cast<unsigned>(side)));
      sidesLearntOn_ |= CellBit(c);
    }
  };
  if (readByMasks) {
    // A side is shown only by a step tried from where the hero stands (walked or bumped) or by
    // clairvoyance, and both light their tile: only a lit tile and those beside it can show one. Every
    // lit tile is among the visited by now; after one step only those tried and cast on are new.
    const Mask lit = oneStep ? CellBit(lastTile_) | CellBit(at) | castOn_ : visitedMask_;
    for (Mask m = withNeighbours(lit); m != 0; m &= m - 1) lookAtSides(std::countr_zero(m));
    castOn_ = 0;
  } else {
    for (int c = 0; c < n * n; ++c) lookAtSides(c);
  }
  knowledge_ += learnt;
  // While the ghost sleeps, its lair is not within three steps of anywhere the hero has stood.
  const GhostManager* ghost = scene.ghostManager;
  if (ghost != nullptr && !ghost->isGhostActive && readByMasks) {
    const Mask near = withNeighbours(withNeighbours(withNeighbours(CellBit(at))));
    for (Mask m = lairPossibleMask_ & near; m != 0; m &= m - 1) {
      lairPossible_[static_cast<std::size_t>(std::countr_zero(m))] = 0;
      ++knowledge_;
    }
    lairPossibleMask_ &= ~near;
  } else if (ghost != nullptr && !ghost->isGhostActive) {
    for (int z = std::max(0, here.z - 3); z <= std::min(n - 1, here.z + 3); ++z) {
      const int reach = 3 - std::abs(z - here.z);
      for (int x = std::max(0, here.x - reach); x <= std::min(n - 1, here.x + reach); ++x) {
        Learn(lairPossible_, static_cast<std::size_t>(z * n + x), 0);
      }
    }
  }
  // Walking onto a cell without being caught: the ghost was not there.
  if (std::erase(ghostMaybe_, at) > 0) ++knowledge_;
  lastTile_ = at;
}

std::optional<InputEvent> ExpertBot::Cast(const SceneController& scene, const PlayerManager& hero) {
  // Clairvoyance where it tells most: where the treasure or an unseen ghost may be, then unknown ground.
  const int n = n_;
  const TileGrid& grid = scene.tilesMatrix;
  const int at = hero.CurrentTile()->z * n + hero.CurrentTile()->x;
  const bool treasureSeen = IsShown(scene.treasure);
  int best = -1;
  double bestScore = -1e9;
  for (int c = 0; c < n * n; ++c) {
    const TileManager& t = grid.Cell(c / n, c % n);
    if (!Offered(t)) continue;
    double score = visited_[static_cast<std::size_t>(c)] != 0 ? 0.0 : 3.0;
    if (!treasureSeen && treasureMaybe_[static_cast<std::size_t>(c)] != 0) score += 10.0;
    if (std::find(ghostMaybe_.begin(), ghostMaybe_.end(), c) != ghostMaybe_.end()) score += 6.0;
    score -= 0.05 * Manhattan(c, at, n);
    if (score > bestScore) {
      bestScore = score;
      best = c;
    }
  }
  if (best >= 0) {
    castOn_ |= CellBit(best);
    return TapCell{best / n, best % n};
  }
  // Nothing left to cast on: the spell is declined. Otherwise the highlight comes a frame later.
  if (!scene.AnyTileForClairvoyance() && IsShown(scene.skipButton) && scene.isSkipButtonInteractable) {
    return PressButton{"skip"};
  }
  return std::nullopt;
}

std::optional<InputEvent> ExpertBot::Step(const SceneController& scene, const PlayerManager& hero) {
  const int n = n_;
  const TileGrid& grid = scene.tilesMatrix;
  const GhostManager* ghost = scene.ghostManager;
  if (!view_) view_ = std::make_unique<View>(grid, board_, maskSearches_);
  View& v = *view_;
  v.Begin();
  v.hero = lastTile_;
  const TileManager* homeTile = hero.home.Get();
  v.home = homeTile != nullptr ? homeTile->z * n + homeTile->x : v.hero;
  v.stepsLeft = hero.StepsLeft();
  v.nextRate = std::max(1, hero.MovementRate() - (hero.isPoisoned ? 1 : 0));
  v.speed = ghost != nullptr ? std::max(1, ghost->ghostSpeed) : 1;
  v.carrying = hero.haveTreasure;
  const GameController* game = GameController::Instance();
  const PlayerClass heroClass = game != nullptr ? game->currentPlayerClass : PlayerClass::Warrior;
  v.ranger = heroClass == PlayerClass::Ranger;
  v.canBurnWebs = hero.torchCount > 0;
  v.canClosePortals = hero.nullMagicCount > 0;
  v.blocksPikes = heroClass == PlayerClass::Knight && hero.knightAbilityCD == 0;
  v.curesPoison = hero.antidoteCount > 0;
  v.seenTrap = &seenTrap_;
  v.clean = &clean_;
  v.suspect = &suspect_;
  v.visited = &visited_;
  v.visitedBits = visitedMask_;
  v.cleanBits = cleanMask_;
  v.seenTrapBits = seenTrapMask_;
  if (IsShown(scene.treasure) && !hero.haveTreasure) {
    for (int c = 0; c < n * n && v.treasure < 0; ++c) {
      if (grid.Cell(c / n, c % n).isCurrentTreasureTile) v.treasure = c;
    }
  }
  // The ghost: seen (awake or asleep on its lair), or followed in mind while unseen.
  if (ghost != nullptr && ghost->CurrentTile() != nullptr && ghost->isGhostVisible) {
    v.ghosts = {ghost->CurrentTile()->z * n + ghost->CurrentTile()->x};
    ghostMaybe_ = v.ghosts;
    if (!ghost->isGhostActive) v.sleepingOn = v.ghosts[0];
  } else if (ghost != nullptr && ghost->isGhostActive) {
    v.ghosts = ghostMaybe_;
  }
  v.ghostOn.assign(static_cast<std::size_t>(n * n), 0);
  for (int g : v.ghosts) v.ghostOn[static_cast<std::size_t>(g)] = 1;
  v.ghostOnMask = v.MaskOf(v.ghosts);
  // The sides as the board shows them hold until something new is learnt.
  // The sides learnt since are brought in one by one (a side once known stays known: each
  // differs from the view's copy at most once); a new view works them all out.
  if (v.sides.size() == knownSides_.size() && v.sidesKnowledge != knowledge_) {
    v.sidesKnowledge = knowledge_;
    v.TakeInSides(knownSides_, sidesLearntOn_);
  }
  sidesLearntOn_ = 0;
  if (v.sides.size() != knownSides_.size()) {
    v.sidesKnowledge = knowledge_;
    v.sides.resize(knownSides_.size());
    for (std::size_t i = 0; i < knownSides_.size(); ++i) v.sides[i] = static_cast<Side>(knownSides_[i]);
    v.sidesTaken = knownSides_;
    v.wallSides = static_cast<int>(std::count(v.sides.begin(), v.sides.end(), Side::Wall));
    v.openSides = static_cast<int>(std::count(v.sides.begin(), v.sides.end(), Side::Open));
    // How often an unknown side has turned out a wall so far (a maze has about one in three).
    v.wallShare = (v.wallSides + 2.0) / (v.wallSides + v.openSides + 6.0);
    // A side known from either of its tiles is known from both.
    for (int c = 0; c < n * n; ++c) {
      for (int side = 0; side < 4; ++side) {
        const int next = v.Next(c, side);
        if (next < 0) continue;
        const int back = side ^ 1;
        Side& here = v.sides[static_cast<std::size_t>(c * 4 + side)];
        const Side there = v.sides[static_cast<std::size_t>(next * 4 + back)];
        if (here == Side::Unknown && there != Side::Unknown) here = there;
      }
    }
    v.KnowSideMasks();
  }
  const double wallShare = v.wallShare;
  v.KnowEntries(knowledge_);

  // A dance that repeats: the turn ends elsewhere at random, then headlong.
  // A turn begins after the ghost's, or when the steps are full again (the ghost asleep).
  if (v.stepsLeft > lastStepsLeft_) newTurn_ = true;
  lastStepsLeft_ = v.stepsLeft;
  if (std::exchange(newTurn_, false)) {
    const int ghostCell = v.ghosts.size() == 1 ? v.ghosts[0] : -1;
    seenTurn_ = ++turnStarts_[{v.hero, ghostCell}];
    detour_ = seenTurn_ > 4 ? -2 : -1;
    headlong_ = seenTurn_ > 12;
  }
  // Where walls have been rare, an unknown side is worth the risk.
  // At home the ghost waits as long as the hero does: after a few such turns a hidden wall is worth the risk.
  v.riskBumps = wallShare < 0.15 || (v.hero == v.home && seenTurn_ > 2) || seenTurn_ > 6;
  // Turns that keep starting alike: whatever trap lies in the way is crossed.
  v.braveTraps = seenTurn_ > 3;
  const bool bold = headlong_;
  if (bold) v.ghosts.clear();

  // Goals: home with the treasure; the treasure; else the unexplored ground
  // (where the treasure may lie first).
  std::vector<int>& targets = v.targets;
  targets.clear();
  if (v.masks) {
    const Mask unexplored = v.board & ~visitedMask_ & ~Bit(v.treasure) & ~v.ghostOnMask;
    Mask chosen = v.treasure < 0 ? unexplored & treasureMaybeMask_ : 0;
    if (chosen == 0) chosen = unexplored;
    for (Mask m = chosen; m != 0; m &= m - 1) targets.push_back(std::countr_zero(m));
    v.targetCells = chosen;
  }
  for (int pass = 0; pass < 2 && targets.empty() && !v.masks; ++pass) {
    for (int c = 0; c < n * n; ++c) {
      if (visited_[static_cast<std::size_t>(c)] != 0 || c == v.treasure || v.ghostOn[static_cast<std::size_t>(c)])
        continue;
      if (pass == 0 && (v.treasure >= 0 || treasureMaybe_[static_cast<std::size_t>(c)] == 0)) continue;
      targets.push_back(c);
    }
  }
  std::vector<int>& toHome = v.homeDist;
  std::vector<int>& toTreasure = v.treasureDist;
  std::vector<int>& toExplore = v.exploreDist;
  const auto measure = [&] {
    // The distances hold while the board, the ghosts and what the hero carries do.
    View::MemoContext& key = v.distanceMade;  // only the fields set here ever differ from their defaults
    key.knowledge = knowledge_;
    key.treasure = v.treasure;
    key.home = v.home;
    key.carrying = v.carrying;
    key.throughPortals = v.throughPortals;
    key.canBurnWebs = v.canBurnWebs;
    key.canClosePortals = v.canClosePortals;
    key.blocksPikes = v.blocksPikes;
    key.curesPoison = v.curesPoison;
    key.ghosts = v.ghosts;
    // The hero's own cell is crossed even where no one else would go: then the hero counts too.
    const auto h = static_cast<std::size_t>(v.hero);
    key.hero = v.EntryOf(v.hero, true) == View::Entry::Never || v.ghostOn[h] != 0 ? v.hero : -1;
    if (key == v.distanceContext && v.distanceTargets == targets) {
      v.carrierOnKnownGround = v.distanceCarrierOnKnownGround;
      return;
    }
    // Only the fields the turn is weighed by: the way home once the treasure is seen or carried,
    // the unexplored ground while it is not.
    toHome.clear();
    toTreasure.clear();
    toExplore.clear();
    v.carrierOnKnownGround = false;
    if (v.carrying || v.treasure >= 0) {
      // The carrier goes home the way it knows, when there is one.
      v.source.assign(1, v.home);
      v.DistancesFrom(toHome, v.source, true, true);
      const int carriedFrom = v.carrying ? v.hero : v.treasure;
      v.carrierOnKnownGround = toHome[static_cast<std::size_t>(carriedFrom)] < kFar;
      if (!v.carrierOnKnownGround) v.DistancesFrom(toHome, v.source, true);
    }
    if (v.treasure >= 0) {
      v.source.assign(1, v.treasure);
      v.DistancesFrom(toTreasure, v.source, true);
    }
    if (!v.carrying && v.treasure < 0) {
      if (v.masks) {
        v.DistancesFrom(toExplore, v.targetCells, true, false);
      } else {
        v.DistancesFrom(toExplore, targets, true);
      }
    }
    std::swap(v.distanceContext, key);
    v.distanceTargets = targets;
    v.distanceCarrierOnKnownGround = v.carrierOnKnownGround;
  };
  measure();
  const bool exploring = !v.carrying && v.treasure < 0;
  const std::vector<int>& aim = v.carrying ? toHome : exploring ? toExplore : toTreasure;
  if (aim[static_cast<std::size_t>(v.hero)] >= kFar && !(exploring && targets.empty())) {
    v.throughPortals = true;
    v.KnowEntries(knowledge_);
    measure();
  }
  // A ghost seen asleep on the treasure is woken from where it cannot reach the hero, then led away.
  std::vector<int>& toWake = v.wakeDist;
  toWake.clear();
  if (v.sleepingOn >= 0) {
    std::vector<int>& zone = v.zone;
    zone.clear();
    for (int c = 0; c < n * n; ++c) {
      if (v.Manhattan(c, v.sleepingOn) <= 3 && v.Chebyshev(c, v.sleepingOn) > v.speed) zone.push_back(c);
    }
    v.DistancesFrom(toWake, zone, true);
  }

  // Where this turn may end, and how good each such end is once the ghost has replied.
  v.Remember(knowledge_);
  View::Reach& reach = v.reach;
  v.Reachable(reach, v.hero, v.stepsLeft, v.ghosts, bold, false, !bold, v.carrying);
  const auto reachedCount = [&] {
    return v.masks ? std::popcount(reach.reached)
                   : std::count_if(reach.dist.begin(), reach.dist.end(), [](int d) { return d != kFar; });
  };
  if (reachedCount() <= 1) {
    v.Reachable(reach, v.hero, v.stepsLeft, v.ghosts, true);
  }
  const bool atHome = v.hero == v.home;
  const bool canWait = IsShown(scene.skipButton) && !(atHome && !v.ghosts.empty() && homeWaits_ >= 2);
  auto worth = [&](int end) -> double {
    std::vector<int>& after = v.after;
    v.Reply(after, v.ghosts, end);
    // Where the ghost, having flown, is not next to the hero, the next turn starts free.
    const int nearest = v.Margin(end, after);
    const double margin = std::min(nearest, v.speed + 3) + (nearest > v.speed ? 40.0 : 0.0);
    // A lure: next turn it runs in, takes the treasure out of the ghost's reach and gets home with it.
    bool dash = false;
    if (v.treasure >= 0 && !v.carrying && end != v.treasure &&
        toTreasure[static_cast<std::size_t>(end)] <= v.nextRate) {
      int ghostToTreasure = kFar;
      for (int g : after) ghostToTreasure = std::min(ghostToTreasure, v.Chebyshev(g, v.treasure));
      if (ghostToTreasure > v.speed) {
        v.Reply(v.afterTaking, after, v.treasure);
        dash = v.CarriesHome(v.treasure, v.afterTaking, toHome);
      }
    }
    const int freedom = end == v.treasure || dash ? View::kRoomy : v.Freedom(end, after, v.carrying ? 4 : v.nextRate);
    if (freedom == 0) return -1e7 + margin;
    // One safe place left (where it stands) is a dead end closing: the ghost comes on next turn.
    const double room = freedom <= 1 ? -2000.0 : freedom <= 3 ? -300.0 + 15.0 * freedom : 15.0 * freedom;
    if (v.carrying) {
      if (end == v.home) return 1e9;
      const bool gets = v.CarriesHome(end, after, toHome);
      return (gets ? 1e6 : 0.0) - 100.0 * toHome[static_cast<std::size_t>(end)] + 10.0 * margin + room;
    }
    if (v.sleepingOn >= 0) {
      return -100.0 * std::min(toWake[static_cast<std::size_t>(end)], kNoWay) + 5.0 * margin + room +
             (visited_[static_cast<std::size_t>(end)] != 0 ? 0.0 : 30.0);
    }
    if (v.treasure >= 0) {
      if (end == v.treasure) return v.CarriesHome(end, after, toHome) ? 5e6 : -1e7;
      const int d = toTreasure[static_cast<std::size_t>(end)];
      double score = -100.0 * std::min(d, kNoWay);
      int ghostToTreasure = kFar;
      for (int g : after) ghostToTreasure = std::min(ghostToTreasure, v.Chebyshev(g, v.treasure));
      score += 60.0 * std::min(ghostToTreasure, v.speed + 3);
      return score + (dash ? 1e6 : 0.0) + 5.0 * margin + room;
    }
    const int d = toExplore[static_cast<std::size_t>(end)];
    return -100.0 * std::min(d, kNoWay) + 5.0 * margin + room +
           (visited_[static_cast<std::size_t>(end)] != 0 ? 0.0 : 30.0);
  };
  auto value = [&](int end) -> double {
    const auto e = static_cast<std::size_t>(end);
    // A trap sensed beside it: worse than a cell free of them, never worse than going nowhere.
    const double risk = suspect_[e] != 0 && visited_[e] == 0 && clean_[e] == 0 ? -60.0 : 0.0;
    return risk + worth(end);
  };
  // A first look at each end by its goal distance alone; only the most promising are weighed in full.
  const std::vector<int>& goal = v.carrying          ? toHome
                                 : v.sleepingOn >= 0 ? toWake
                                 : v.treasure >= 0   ? toTreasure
                                                     : toExplore;
  auto firstLook = [&](int end) -> double {
    const auto e = static_cast<std::size_t>(end);
    double score = -100.0 * std::min(goal[e], kNoWay) + 5.0 * std::min(v.Margin(end, v.ghosts), v.speed + 3);
    if (v.treasure >= 0 && !v.carrying && v.sleepingOn < 0) {
      int ghostToTreasure = kFar;
      v.Reply(v.replied, v.ghosts, end);
      for (int g : v.replied) ghostToTreasure = std::min(ghostToTreasure, v.Chebyshev(g, v.treasure));
      score += 60.0 * std::min(ghostToTreasure, v.speed + 3) + (end == v.treasure ? 1e6 : 0.0);
    }
    return score + (end == v.home ? 1e6 : 0.0);
  };
  constexpr std::size_t kWeighed = 14;
  std::vector<std::pair<double, int>>& ends = v.ends;
  std::vector<int>& elsewhere = v.elsewhere;
  ends.clear();
  elsewhere.clear();
  const auto consider = [&](int c) {
    if (c == v.hero && !canWait) return;                       // no wait here: the hero must move
    if (c != v.hero && detour_ == -2) elsewhere.push_back(c);  // only a detour to choose reads them
    ends.emplace_back(0.0, c);  // its first look is taken only if there are more ends than are weighed
  };
  // The turn ends on the cell aimed at (the rest of its steps waited out): it must be safe to end on.
  if (v.masks) {
    // consider's choices, a mask at a time
    Mask endCells = reach.reached & ~v.ThreatMask(v.MaskOf(v.ghosts));
    if (!canWait) endCells &= ~Bit(v.hero);
    for (Mask m = endCells; m != 0; m &= m - 1) ends.emplace_back(0.0, std::countr_zero(m));
    if (detour_ == -2) {
      for (Mask m = endCells & ~Bit(v.hero); m != 0; m &= m - 1) elsewhere.push_back(std::countr_zero(m));
    }
  } else {
    for (int c = 0; c < n * n; ++c) {
      if (reach.dist[static_cast<std::size_t>(c)] != kFar && v.Threat(c, v.ghosts) == 0) consider(c);
    }
  }
  if (ends.size() > kWeighed) {
    // The kWeighed highest, highest first, ties by the higher cell (as std::greater on the pair, without
    // its three-way compare): no two are alike, so picking them out and then sorting them is as good as
    // a partial sort, and cheaper.
    const auto before = [](const std::pair<double, int>& a, const std::pair<double, int>& b) {
      return a.first != b.first ? a.first > b.first : a.second > b.second;
    };
    for (auto& [look, c] : ends) look = firstLook(c);
    const auto weighed = ends.begin() + kWeighed;
    std::nth_element(ends.begin(), weighed, ends.end(), before);
    std::sort(ends.begin(), weighed, before);
    ends.resize(kWeighed);
  }
  // The most value(end) can come to, from its goal distance alone (margin, room and lure at their
  // best, no risk): an end that cannot beat the best one so far is not weighed.
  const auto ceiling = [&](int end) -> double {
    const auto e = static_cast<std::size_t>(end);
    const double margin = v.speed + 3 + 40.0;
    const double room = 15.0 * View::kRoomy;
    const double cornered = -1e7 + margin;  // no way out next turn
    const double unexplored = visited_[e] != 0 ? 0.0 : 30.0;
    double most = 0.0;
    if (v.carrying) {
      if (end == v.home) return 1e18;
      most = 1e6 - 100.0 * toHome[e] + 10.0 * margin + room;
    } else if (v.sleepingOn >= 0) {
      most = -100.0 * std::min(toWake[e], kNoWay) + 5.0 * margin + room + unexplored;
    } else if (v.treasure >= 0) {
      if (end == v.treasure) return 5e6;
      const int d = toTreasure[e];
      const double lure = d <= v.nextRate ? 1e6 : 0.0;
      most = -100.0 * std::min(d, kNoWay) + 60.0 * (v.speed + 3) + lure + 5.0 * margin + room;
    } else {
      most = -100.0 * std::min(toExplore[e], kNoWay) + 5.0 * margin + room + unexplored;
    }
    return std::max(most, cornered);
  };
  int best = -1;
  double bestValue = -1e18;
  // The ends are weighed highest ceiling first, so that more of them fall short of the best found,
  // and the best is the first of those of the highest value in `ends` order, as weighing them in
  // that order would have it (the ceilings hold: every term of value is a whole number).
  std::array<std::pair<double, std::size_t>, kWeighed> order{};  // ceiling, place in `ends`
  for (std::size_t i = 0; i < ends.size(); ++i) {
    const std::pair<double, std::size_t> next{ceiling(ends[i].second), i};
    std::size_t at = i;
    for (; at > 0 && order[at - 1].first < next.first; --at) order[at] = order[at - 1];
    order[at] = next;
  }
  std::size_t bestAt = ends.size();
  for (std::size_t k = 0; k < ends.size(); ++k) {
    const auto [top, i] = order[k];
    if (top < bestValue) break;  // nor can any after it
    if (top == bestValue && i > bestAt) continue;
    const int c = ends[i].second;
    const double score = value(c);
    if (score > bestValue || (score == bestValue && i < bestAt)) {
      bestValue = score;
      best = c;
      bestAt = i;
    }
  }
  if (detour_ == -2 && !elsewhere.empty()) {
    detour_ = elsewhere[static_cast<std::size_t>(random_.Range(0, static_cast<int>(elsewhere.size()) - 1))];
  }
  const auto reached = [&](int c) {
    return v.masks ? (reach.reached & Bit(c)) != 0 : reach.dist[static_cast<std::size_t>(c)] != kFar;
  };
  if (detour_ >= 0 && reached(detour_) && detour_ != v.hero) best = detour_;
  if (best < 0) {
    // Every end is in the ghost's reach: the one fewest ghosts reach. Never the treasure: caught
    // without it the hero loses some health, caught with it the run.
    int fewest = kFar;
    for (int c = 0; c < n * n; ++c) {
      if (!reached(c) || (c == v.hero && !canWait) || c == v.treasure) continue;
      const int threat = v.Threat(c, v.ghosts);
      if (threat < fewest || (threat == fewest && value(c) > bestValue)) {
        fewest = threat;
        bestValue = value(c);
        best = c;
      }
    }
  }
  if (best == v.hero || best < 0) {
    if (canWait) {
      if (!scene.isSkipButtonInteractable) {
        waitingForSkip_ = true;  // it rests a second after each press
        return std::nullopt;
      }
      homeWaits_ = atHome ? homeWaits_ + 1 : 0;
      return PressButton{"skip"};
    }
    // Nowhere better and no waiting: any offered step.
    // Onto the ghost itself only when nothing else is offered: at a home with one way out and the
    // ghost waiting on it, nothing else ever moves again.
    for (const bool ontoGhost : {false, true}) {
      for (int side = 0; side < 4; ++side) {
        const int next = v.Next(v.hero, side);
        if (next >= 0 && Offered(grid.Cell(next / n, next % n)) &&
            (ontoGhost || v.ghostOn[static_cast<std::size_t>(next)] == 0)) {
          return TapCell{next / n, next % n};
        }
      }
    }
    return std::nullopt;
  }
  homeWaits_ = 0;
  // The way to the chosen end, kept: while nothing new is learnt on it, the next steps need no new plan.
  v.WayTo(reach, best, path_);
  const int step = path_.front();
  pathKnowledge_ = knowledge_;
  const TileManager& t = grid.Cell(step / n, step % n);
  if (!Offered(t))
    return canWait && scene.isSkipButtonInteractable ? std::optional<InputEvent>(PressButton{"skip"}) : std::nullopt;
  return TapCell{t.z, t.x};
}

}  // namespace cw
