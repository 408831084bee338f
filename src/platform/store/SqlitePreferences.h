#pragma once

#include <memory>
#include <string>

#include "platform/Log.h"
#include "platform/Preferences.h"

struct sqlite3;
struct sqlite3_stmt;

namespace cw {

// The profile on disk: one SQLite file, one row per key, the value column
// typed by SQLite's own storage class (TEXT, INTEGER, REAL). Reads come from
// an in-memory mirror; every write is its own committed transaction, so a
// killed process loses nothing it had written and never leaves half a value.
// A lock file next to the database keeps a second running copy out.
class SqlitePreferences final : public MapPreferences {
 public:
  enum class OpenStatus {
    Opened,      // the file was read (or created)
    ReadOnly,    // the file was read but cannot be written (no space left, no permission to write): the store
                 // serves its values and keeps changes for this run only; message says why
    MovedAside,  // SQLite found the file damaged: kept under movedAsidePath, a fresh one is in use
    Locked,      // another running copy holds the profile; the caller must not go on with it
    Unreadable,  // the file is there but cannot be read (permissions) or is no file (a directory): left as it is
    Failed,      // nothing could be opened at all (message says why)
  };

  struct OpenResult {
    std::unique_ptr<SqlitePreferences> store;  // null for Locked, Unreadable and Failed
    OpenStatus status = OpenStatus::Failed;
    std::string message;
    std::string movedAsidePath;
  };

  // Creates the parent directory when needed. Logs one line for every outcome but Opened.
  static OpenResult Open(const std::string& path, Log& log);

  // $XDG_DATA_HOME/cryptwake/profile.db, else ~/.local/share/cryptwake/profile.db.
  static std::string DefaultPath();

  ~SqlitePreferences() override;
  SqlitePreferences(const SqlitePreferences&) = delete;
  SqlitePreferences& operator=(const SqlitePreferences&) = delete;

  const std::string& Path() const { return path_; }
  // Writes change only the values in memory: the file could be read but not written.
  bool IsReadOnly() const { return isReadOnly_; }
  void BeginBatch() override;
  void EndBatch() override;

 protected:
  void Persist(std::string_view key, const PreferenceValue& value) override;
  void PersistDelete(std::string_view key) override;
  void PersistDeleteAll() override;

 private:
  SqlitePreferences(std::string path, Log& log);

  std::string path_;
  Log& log_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  int lockFd_ = -1;
  bool isReadOnly_ = false;
  int batchDepth_ = 0;
};

}  // namespace cw
