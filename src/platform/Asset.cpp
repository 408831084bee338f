#include "platform/Asset.h"

#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace cw {

namespace {
// One table for the process, shared by the engines of every thread. Names are
// never removed and a deque never moves its elements, so a name once read stays put.
struct NameTable {
  std::mutex mutex;
  std::deque<std::string> names{std::string()};
  std::unordered_map<std::string_view, std::uint32_t> ids;
};

NameTable& Table() {
  static NameTable table;
  return table;
}

// Each thread remembers the names it has met, so building a board takes no lock.
std::unordered_map<std::string_view, std::uint32_t>& Known() {
  thread_local std::unordered_map<std::string_view, std::uint32_t> known;
  return known;
}
}  // namespace

Asset::Asset(std::string_view name) {
  if (name.empty()) return;
  auto& known = Known();
  if (auto it = known.find(name); it != known.end()) {
    id_ = it->second;
    return;
  }
  NameTable& table = Table();
  const std::lock_guard lock(table.mutex);
  auto it = table.ids.find(name);
  if (it == table.ids.end()) {
    const auto id = static_cast<std::uint32_t>(table.names.size());
    table.names.emplace_back(name);
    it = table.ids.emplace(table.names.back(), id).first;
  }
  id_ = it->second;
  known.emplace(it->first, id_);
}

const std::string& Asset::Name() const {
  // The window asks for names every frame: each thread keeps those it has read, without the lock.
  thread_local std::vector<const std::string*> read;
  if (id_ < read.size() && read[id_] != nullptr) return *read[id_];
  NameTable& table = Table();
  const std::lock_guard lock(table.mutex);
  if (id_ >= read.size()) read.resize(table.names.size(), nullptr);
  read[id_] = &table.names[id_];
  return *read[id_];
}

}  // namespace cw
