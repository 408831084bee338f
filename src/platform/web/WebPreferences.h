#pragma once

#include <memory>
#include <string>

#include "platform/Log.h"
#include "platform/Preferences.h"

namespace cw::web {

// The profile in the browser's local storage: the whole map as one text (PreferencesText) under one key,
// written again on every write outside a batch and once at a batch's end. Local storage keeps a value the
// moment setItem returns, so what the game says is saved survives the tab closing at any moment, and a
// batch lands whole or not at all. A stored text that does not read back is kept aside under KEY.damaged
// with a log line, and the game starts fresh.
class WebPreferences final : public MapPreferences {
 public:
  static std::unique_ptr<WebPreferences> Open(std::string storageKey, Log& log);

  // The browser refused the last write (private mode, storage full): the values live in this page only.
  bool IsReadOnly() const { return isReadOnly_; }
  void BeginBatch() override { ++batchDepth_; }
  void EndBatch() override;

 protected:
  void Persist(std::string_view key, const PreferenceValue& value) override;
  void PersistDelete(std::string_view key) override;
  void PersistDeleteAll() override;

 private:
  WebPreferences(std::string storageKey, Log& log) : key_(std::move(storageKey)), log_(log) {}
  void Commit();

  std::string key_;
  Log& log_;
  int batchDepth_ = 0;
  bool pending_ = false;
  bool isReadOnly_ = false;
};

}  // namespace cw::web
