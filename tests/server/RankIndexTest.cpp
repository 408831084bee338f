#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "server/RankIndex.h"

namespace cw::server {
namespace {

struct Best {
  std::string player;
  std::int64_t value;
  std::string name;
};

// The rows around `player` worked out the slow way: sort everything, cut the window.
std::vector<RankIndex::Row> Expected(std::vector<Best> board, const std::string& player, std::size_t max) {
  std::sort(board.begin(), board.end(), [](const Best& a, const Best& b) {
    return std::tie(b.value, a.player) < std::tie(a.value, b.player);  // best first, ties by id
  });
  std::size_t start = 0;
  const auto at = std::find_if(board.begin(), board.end(), [&](const Best& b) { return b.player == player; });
  if (at != board.end()) {
    const auto rank = static_cast<std::size_t>(at - board.begin());
    start = rank > max / 2 ? rank - max / 2 : 0;
    if (start + max > board.size()) start = board.size() > max ? board.size() - max : 0;
  }
  std::vector<RankIndex::Row> rows;
  for (std::size_t i = start; i < std::min(board.size(), start + max); ++i) {
    rows.push_back({static_cast<std::int64_t>(i + 1), board[i].player, board[i].value, board[i].name});
  }
  return rows;
}

void ExpectRows(const std::vector<RankIndex::Row>& got, const std::vector<RankIndex::Row>& want,
                const std::string& context) {
  ASSERT_EQ(got.size(), want.size()) << context;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(std::tie(got[i].position, got[i].playerId, got[i].value, got[i].displayName),
              std::tie(want[i].position, want[i].playerId, want[i].value, want[i].displayName))
        << context << ", row " << i;
  }
}

TEST(RankIndexTest, EveryPlayersWindowMatchesTheSortedBoardThroughRaisesTiesAndNewNames) {
  // Many ties (values repeat every 7 players), so the order by id inside a value is exercised.
  std::vector<Best> board;
  RankIndex index;
  for (int i = 0; i < 61; ++i) {
    const std::string id = "p" + std::to_string((i * 37) % 61 + 100);
    board.push_back({id, (i % 7) * 10, "Name" + std::to_string(i)});
    index.Set(id, board.back().value, board.back().name);
  }
  // A lower score is ignored but its name is taken; a higher one moves the player.
  index.Set(board[3].player, board[3].value - 5, "Renamed3");
  board[3].name = "Renamed3";
  index.Set(board[10].player, 65, board[10].name);
  board[10].value = 65;
  index.Rename(board[20].player, "Renamed20");
  board[20].name = "Renamed20";
  index.Rename("nobody", "Ghost");  // no score: nothing changes

  for (const std::size_t max : {1U, 2U, 5U, 20U, 61U, 70U}) {
    for (const Best& b : board) {
      ExpectRows(index.Around(b.player, max), Expected(board, b.player, max),
                 b.player + " with max " + std::to_string(max));
    }
    ExpectRows(index.Around("nobody", max), Expected(board, "nobody", max),
               "the top rows for a player without a score");
  }
  EXPECT_TRUE(RankIndex().Around("p100", 20).empty()) << "an empty board has no rows";
}

}  // namespace
}  // namespace cw::server
