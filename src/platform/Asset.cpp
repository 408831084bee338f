#include "platform/Asset.h"

#include <cstring>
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

// A cheap hash for names of a few dozen characters, eight bytes at a time.
std::uint64_t HashName(std::string_view name) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
  std::uint64_t hash = name.size() * kMultiplier;
  std::size_t at = 0;
  for (; at + 8 <= name.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, name.data() + at, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29U;
  }
  if (at < name.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, name.data() + at, name.size() - at);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29U;
  }
  return hash;
}

// The names a thread has met, so building a board takes no lock. Every part of every node built is
// named: an open table with a power-of-two size and the hash kept beside each name is asked first.
class KnownNames {
 public:
  // The name's id, or 0 when this thread has not met it.
  std::uint32_t Find(std::string_view name, std::uint64_t hash) const {
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Entry& e = entries_[i];
      if (e.id == 0) return 0;
      if (e.hash == hash && e.name == name) return e.id;
    }
  }
  // `name` must outlive the table (the process table's names do).
  void Add(std::string_view name, std::uint64_t hash, std::uint32_t id) {
    if ((count_ + 1) * 2 > entries_.size()) Grow();
    Put({hash, name, id});
    ++count_;
  }

 private:
  struct Entry {
    std::uint64_t hash = 0;
    std::string_view name;
    std::uint32_t id = 0;  // 0: empty
  };
  void Put(const Entry& entry) {
    std::size_t i = entry.hash & mask_;
    while (entries_[i].id != 0) i = (i + 1) & mask_;
    entries_[i] = entry;
  }
  void Grow() {
    std::vector<Entry> old(entries_.size() * 2);
    old.swap(entries_);
    mask_ = entries_.size() - 1;
    for (const Entry& e : old) {
      if (e.id != 0) Put(e);
    }
  }
  std::vector<Entry> entries_ = std::vector<Entry>(1024);
  std::size_t mask_ = 1023;
  std::size_t count_ = 0;
};

KnownNames& Known() {
  thread_local KnownNames known;
  return known;
}
}  // namespace

Asset::Asset(std::string_view name) {
  if (name.empty()) return;
  KnownNames& known = Known();
  const std::uint64_t hash = HashName(name);
  id_ = known.Find(name, hash);
  if (id_ != 0) return;
  NameTable& table = Table();
  const std::lock_guard lock(table.mutex);
  auto it = table.ids.find(name);
  if (it == table.ids.end()) {
    const auto id = static_cast<std::uint32_t>(table.names.size());
    table.names.emplace_back(name);
    it = table.ids.emplace(table.names.back(), id).first;
  }
  id_ = it->second;
  known.Add(it->first, hash, id_);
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
