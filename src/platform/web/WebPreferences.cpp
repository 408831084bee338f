/*
 * Keeps the preferences map as one text under a single local storage key. Open reads that text
 * once; afterwards each change goes through Commit, which rewrites the whole map, or only marks it
 * pending while a batch is open.
 */
#include "platform/web/WebPreferences.h"

#include <emscripten.h>

#include <cstdlib>

#include "platform/PreferencesText.h"

namespace cw::web {

namespace {

// clang-format off
EM_JS(char*, cw_storage_get, (const char* key), {
  var value = null;
  try { value = window.localStorage.getItem(UTF8ToString(key)); } catch (e) { value = null; }
  if (value === null) return 0;
  var size = lengthBytesUTF8(value) + 1;
  var out = _malloc(size);
  stringToUTF8(value, out, size);
  return out;
});

EM_JS(int, cw_storage_set, (const char* key, const char* value), {
  try { window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value)); return 1; } catch (e) { return 0; }
});
// clang-format on

std::optional<std::string> StoredText(const std::string& key) {
  // The text was allocated with _malloc on the JavaScript side, so it is copied and then freed
  // here.
  char* text = cw_storage_get(key.c_str());
  if (text == nullptr) return std::nullopt;
  std::string out(text);
  std::free(text);
  return out;
}

}  // namespace

std::unique_ptr<WebPreferences> WebPreferences::Open(std::string storageKey, Log& log) {
  std::unique_ptr<WebPreferences> store(new WebPreferences(std::move(storageKey), log));
  if (auto text = StoredText(store->key_)) {
    std::string error;
    if (auto values = ReadPreferencesText(*text, error)) {
      store->MutableValues() = std::move(*values);
    } else {
      const std::string aside = store->key_ + ".damaged";
      // Copied aside before the store is returned, since the first Commit would overwrite the
      // unreadable text under the main key.
      cw_storage_set(aside.c_str(), text->c_str());
      log.Error("profile: the stored profile does not read back (" + error + "); kept as " + aside +
                ", starting fresh");
    }
  }
  return store;
}

void WebPreferences::EndBatch() {
  // Batches nest: with depth 2 the inner end only lowers it to 1, and the outer end writes. An end
  // without a begin does nothing, nor does a batch without changes.
  if (batchDepth_ > 0 && --batchDepth_ == 0 && pending_) Commit();
}

void WebPreferences::Persist(std::string_view /*key*/, const PreferenceValue& /*value*/) { Commit(); }
void WebPreferences::PersistDelete(std::string_view /*key*/) { Commit(); }
void WebPreferences::PersistDeleteAll() { Commit(); }

void WebPreferences::Commit() {
  if (batchDepth_ > 0) {
    pending_ = true;
    return;
  }
  pending_ = false;
  // Each write tries again: storage freed meanwhile takes the whole profile.
  const bool stored = cw_storage_set(key_.c_str(), WritePreferencesText(Values()).c_str()) != 0;
  // Logged only when writing turns from accepted to refused, not on each failed attempt.
  if (!stored && !isReadOnly_) {
    log_.Error(
        "profile: the browser refuses to store the profile (private browsing or storage full); "
        "changes are kept in this page only");
  }
  isReadOnly_ = !stored;
}

}  // namespace cw::web
