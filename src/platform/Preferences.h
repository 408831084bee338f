#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace cw {

// The persistent key-value store of the profile: text, integer and float
// values by key. A read of a key that holds another type yields the default.
class Preferences {
 public:
  Preferences();
  virtual ~Preferences() = default;

  // Stands for the values held now: each write draws a new number from a sequence all stores share,
  // so what is worked out from the values (the language of the texts) may be kept while it stays.
  std::uint64_t Revision() const { return revision_; }

  virtual std::string GetString(std::string_view key, std::string_view fallback = "") const = 0;
  virtual int GetInt(std::string_view key, int fallback = 0) const = 0;
  virtual float GetFloat(std::string_view key, float fallback = 0.0F) const = 0;
  virtual bool HasKey(std::string_view key) const = 0;

  // Every write takes effect (and is durable where the store is) before it returns.
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual void SetInt(std::string_view key, int value) = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
  // Writes are already committed; kept because callers of the store expect it.
  virtual void Save() {}
  // Writes between these two reach the disk together or not at all (batches nest: the outermost
  // end commits), so what a player pays and what it pays for are never stored apart.
  virtual void BeginBatch() {}
  virtual void EndBatch() {}

 protected:
  // Every implementation calls it on each write.
  void Touch();

 private:
  std::uint64_t revision_;
};

// One batch of writes for the scope of the object.
class PreferencesBatch {
 public:
  explicit PreferencesBatch(Preferences& prefs) : prefs_(prefs) { prefs_.BeginBatch(); }
  ~PreferencesBatch() { prefs_.EndBatch(); }
  PreferencesBatch(const PreferencesBatch&) = delete;
  PreferencesBatch& operator=(const PreferencesBatch&) = delete;

 private:
  Preferences& prefs_;
};

using PreferenceValue = std::variant<std::string, int, float>;

// Transparent hashing so lookups by string_view allocate nothing.
struct PreferenceKeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};
using PreferenceMap = std::unordered_map<std::string, PreferenceValue, PreferenceKeyHash, std::equal_to<>>;

// Reads served from a map; the SQLite store keeps one as its mirror.
class MapPreferences : public Preferences {
 public:
  std::string GetString(std::string_view key, std::string_view fallback = "") const override;
  int GetInt(std::string_view key, int fallback = 0) const override;
  float GetFloat(std::string_view key, float fallback = 0.0F) const override;
  bool HasKey(std::string_view key) const override;

  void SetString(std::string_view key, std::string_view value) override;
  void SetInt(std::string_view key, int value) override;
  void SetFloat(std::string_view key, float value) override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;

  const PreferenceMap& Values() const { return values_; }

 protected:
  // Hooks for a store that persists: called after the map has changed.
  virtual void Persist(std::string_view /*key*/, const PreferenceValue& /*value*/) {}
  virtual void PersistDelete(std::string_view /*key*/) {}
  virtual void PersistDeleteAll() {}
  PreferenceMap& MutableValues() {
    Touch();
    return values_;
  }

 private:
  void Put(std::string_view key, PreferenceValue value);
  PreferenceMap values_;
};

// The in-memory store for tests and for a game that could not open its file.
using MemoryPreferences = MapPreferences;

}  // namespace cw
