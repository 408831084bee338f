#pragma once

#include <cstdint>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <functional>
#include <mutex>
#include <shared_mutex>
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
    const std::unique_lock lock(mutex_);
    auto [it, fresh] = best_.try_emplace(playerId, Entry{value, displayName});
    if (!fresh) {
      it->second.displayName = displayName;
      if (it->second.value >= value) return;
      tree_.erase(Key{-it->second.value, &*it});
      it->second.value = value;
    }
    tree_.insert(Key{-value, &*it});
  }

  // A new name for a player on the board; nothing for one without a score.
  void Rename(const std::string& playerId, const std::string& displayName) {
    const std::unique_lock lock(mutex_);
    if (auto it = best_.find(playerId); it != best_.end()) it->second.displayName = displayName;
  }

  // Calls `visit(position, playerId, value, displayName)` for up to `max` rows with the player
  // among them (as near the middle as the board allows), the best first; the top rows when the
  // player has no score on the board. Reads share the index; the names are only lent for the call.
  template <typename Visit>
  void VisitAround(const std::string& playerId, std::size_t max, Visit&& visit) const {
    const std::shared_lock lock(mutex_);
    std::size_t start = 0;
    auto at = tree_.begin();
    if (auto it = best_.find(playerId); it != best_.end()) {
      const auto [rank, found] = Find(Key{-it->second.value, &*it});
      if (found == tree_.end()) return;  // only if the tree and the players fell out of step
      start = rank > max / 2 ? rank - max / 2 : 0;
      if (start + max > tree_.size()) start = tree_.size() > max ? tree_.size() - max : 0;
      // Stepping back from the player costs less than a second walk down from the root.
      at = found;
      for (std::size_t i = start; i < rank; ++i) --at;
    }
    for (std::size_t i = start; i < start + max && at != tree_.end(); ++i, ++at) {
      const Node& who = *at->who;
      visit(static_cast<std::int64_t>(i + 1), who.first, who.second.value, who.second.displayName);
    }
  }

  std::vector<Row> Around(const std::string& playerId, std::size_t max) const {
    std::vector<Row> rows;
    VisitAround(playerId, max,
                [&](std::int64_t position, const std::string& id, std::int64_t value, const std::string& name) {
                  rows.push_back({position, id, value, name});
                });
    return rows;
  }

 private:
  struct Entry {
    std::int64_t value = 0;
    std::string displayName;
  };
  using Map = std::unordered_map<std::string, Entry>;
  using Node = Map::value_type;
  // (-score, player): the best first, ties by id. The player is its node in `best_`, which never
  // moves (players are never removed), so the tree holds no second copy of the id and a row finds
  // its name without a lookup.
  struct Key {
    std::int64_t order = 0;
    const Node* who = nullptr;
  };
  struct KeyLess {
    bool operator()(const Key& a, const Key& b) const {
      return a.order != b.order ? a.order < b.order : a.who->first < b.who->first;
    }
  };
  using Tree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, KeyLess, __gnu_pbds::rb_tree_tag,
                                __gnu_pbds::tree_order_statistics_node_update>;

  // The key's place from the top and its element, in one walk down (order_of_key and then find
  // would walk twice).
  std::pair<std::size_t, Tree::const_iterator> Find(const Key& key) const {
    const KeyLess less;
    std::size_t rank = 0;
    for (auto node = tree_.node_begin(); node != tree_.node_end();) {
      const auto left = node.get_l_child();
      const std::size_t below = left == tree_.node_end() ? 0 : left.get_metadata();
      const Key& here = **node;
      if (less(key, here)) {
        node = left;
      } else if (less(here, key)) {
        rank += below + 1;
        node = node.get_r_child();
      } else {
        return {rank + below, *node};
      }
    }
    return {rank, tree_.end()};
  }

  mutable std::shared_mutex mutex_;  // many readers at once; a raise or a name waits for them
  Tree tree_;
  Map best_;
};

}  // namespace cw::server
