/*
 * Serves typed reads from an in-memory map and sends the three setters through Put, which changes
 * the map, draws a new revision and then calls the persistence hook. The deletes keep the same
 * order, so a hook runs when the map and the revision are already new.
 */
#include "platform/Preferences.h"

#include <atomic>

namespace cw {

std::string MapPreferences::GetString(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
  return std::string(fallback);
}

int MapPreferences::GetInt(std::string_view key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (const auto* i = std::get_if<int>(&it->second)) return *i;
  return fallback;
}

float MapPreferences::GetFloat(std::string_view key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (const auto* f = std::get_if<float>(&it->second)) return *f;
  return fallback;
}

namespace {
// Relaxed order is enough: the atomic add alone makes the numbers distinct, and no other data is
// published through them.
std::uint64_t NextRevision() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

Preferences::Preferences() : revision_(NextRevision()) {}

void Preferences::Touch() { revision_ = NextRevision(); }

bool MapPreferences::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

// Overwriting replaces the type as well: after SetInt on a key that held text, GetString yields
// its fallback.
void MapPreferences::Put(std::string_view key, PreferenceValue value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), std::move(value)).first;
  } else {
    it->second = std::move(value);
  }
  Touch();
  // Hands on the stored value, because `value` has been moved from by now.
  Persist(key, it->second);
}

void MapPreferences::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }
void MapPreferences::SetInt(std::string_view key, int value) { Put(key, value); }
void MapPreferences::SetFloat(std::string_view key, float value) { Put(key, value); }

void MapPreferences::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  // An absent key keeps the revision and skips the hook; DeleteAll does neither, even on an empty
  // map.
  if (it == values_.end()) return;
  values_.erase(it);
  Touch();
  PersistDelete(key);
}

void MapPreferences::DeleteAll() {
  values_.clear();
  Touch();
  PersistDeleteAll();
}

}  // namespace cw
