#pragma once

#include <cstdint>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cw::server {

// A board's ranks in memory: an order-statistic tree over (score, player), so a player's position
// and the rows around it cost O(log n), where counting better scores in the database cost O(rank).
// Loaded from the store at first use and kept in step with every raise of a best score and every
// new name, so a read of the rows around a player asks the store nothing.
class RankIndex {
 public:
  struct Row {
    std::int64_t position = 0;  // 1 is the best
    std::string playerId;
    std::int64_t value = 0;
    std::string displayName;
  };

  // Raises the player's score (a lower one is ignored) and takes its name either way.
  void Set(const std::string& playerId, std::int64_t value, const std::string& displayName) {
    const std::lock_guard lock(mutex_);
    if (auto it = best_.find(playerId); it != best_.end()) {
      it->second.displayName = displayName;
      if (it->second.value >= value) return;
      tree_.erase({-it->second.value, playerId});
      it->second.value = value;
    } else {
      best_.emplace(playerId, Entry{value, displayName});
    }
    tree_.insert({-value, playerId});
  }

  // A new name for a player on the board; nothing for one without a score.
  void Rename(const std::string& playerId, const std::string& displayName) {
    const std::lock_guard lock(mutex_);
    if (auto it = best_.find(playerId); it != best_.end()) it->second.displayName = displayName;
  }

  // Up to `max` rows with the player among them (as near the middle as the board allows); the
  // top rows when the player has no score on the board.
  std::vector<Row> Around(const std::string& playerId, std::size_t max) const {
    const std::lock_guard lock(mutex_);
    std::size_t start = 0;
    if (auto it = best_.find(playerId); it != best_.end()) {
      const std::size_t rank = tree_.order_of_key({-it->second.value, playerId});
      start = rank > max / 2 ? rank - max / 2 : 0;
      if (start + max > tree_.size()) start = tree_.size() > max ? tree_.size() - max : 0;
    }
    std::vector<Row> rows;
    auto it = tree_.find_by_order(start);
    for (std::size_t i = start; i < start + max && it != tree_.end(); ++i, ++it) {
      rows.push_back({static_cast<std::int64_t>(i + 1), it->second, -it->first, best_.at(it->second).displayName});
    }
    return rows;
  }

 private:
  using Key = std::pair<std::int64_t, std::string>;  // (-score, player): the best first, ties by id
  using Tree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<>, __gnu_pbds::rb_tree_tag,
                                __gnu_pbds::tree_order_statistics_node_update>;
  mutable std::mutex mutex_;
  Tree tree_;
  struct Entry {
    std::int64_t value = 0;
    std::string displayName;
  };
  std::unordered_map<std::string, Entry> best_;
};

}  // namespace cw::server
