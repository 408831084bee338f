#include "platform/store/SqlitePreferences.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

namespace cw {

namespace fs = std::filesystem;

namespace {

// Only foreign tools (a second copy of the game is kept out by the lock) can hold the file, and a write
// must not stall a turn for long, so a short wait is enough.
constexpr int kBusyTimeoutMs = 200;
constexpr int kMaxMovedAsideCopies = 10000;

constexpr const char* kCreateTable = "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value)";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key,value) VALUES(?,?) ON CONFLICT(key) DO UPDATE SET value=excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key=?";
constexpr const char* kDeleteAll = "DELETE FROM prefs";
constexpr const char* kSelectAll = "SELECT key, value FROM prefs";

struct SetupError {
  int code = SQLITE_ERROR;
  std::string reason;
  int systemErrno = 0;  // what the OS said, when SQLite asked it
};

SetupError ErrorOf(sqlite3* db, int code) {
  if (db == nullptr) return {code, sqlite3_errstr(code), 0};
  return {code, sqlite3_errmsg(db), sqlite3_system_errno(db)};
}

// Only SQLite's own verdict that the file is damaged moves it aside: a full disk, missing permissions or a lock
// held elsewhere say nothing about what the file holds, and moving it would lose a sound profile.
bool IsDamaged(const SetupError& error) {
  const int code = error.code & 0xff;
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool IsPermission(int systemErrno) { return systemErrno == EACCES || systemErrno == EPERM; }

// Why a file that could be read cannot be written, in a player's words where the cause is known.
std::string WhyNotWritable(const SetupError& error) {
  const int code = error.code & 0xff;
  if (code == SQLITE_FULL || error.systemErrno == ENOSPC || error.systemErrno == EDQUOT) {
    return "no space left on the device";
  }
  if (code == SQLITE_READONLY || error.systemErrno == EROFS || IsPermission(error.systemErrno)) {
    return "no permission to write there";
  }
  return error.reason;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  if (text == nullptr) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))};
}

// Runs one statement to the end, handing every row to onRow.
template <typename OnRow>
std::optional<SetupError> Query(sqlite3* db, const char* sql, OnRow&& onRow) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return ErrorOf(db, rc);
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) onRow(stmt);
  std::optional<SetupError> error;
  if (rc != SQLITE_DONE) error = ErrorOf(db, rc);
  sqlite3_finalize(stmt);
  return error;
}

std::optional<SetupError> Exec(sqlite3* db, const char* sql) {
  return Query(db, sql, [](sqlite3_stmt*) {});
}

std::optional<SetupError> QuickCheck(sqlite3* db) {
  std::string first;
  int rows = 0;
  if (auto error = Query(db, "PRAGMA quick_check", [&](sqlite3_stmt* stmt) {
        if (rows++ == 0) first = ColumnText(stmt, 0);
      })) {
    return error;
  }
  if (rows == 1 && first == "ok") return std::nullopt;
  return SetupError{SQLITE_CORRUPT, "integrity check failed: " + first};
}

// Whether the prefs table exists. One made by anything else would mistype or reject values, so only the exact
// shape is taken.
std::optional<SetupError> FindTable(sqlite3* db, bool& exists) {
  exists = false;
  bool foreign = false;
  if (auto error =
          Query(db, "SELECT type FROM sqlite_schema WHERE name = 'prefs' COLLATE NOCASE", [&](sqlite3_stmt* stmt) {
            if (ColumnText(stmt, 0) == "table") {
              exists = true;
            } else {
              foreign = true;
            }
          })) {
    return error;
  }
  if (foreign) return SetupError{SQLITE_CORRUPT, "something other than a table is named prefs"};
  if (!exists) return std::nullopt;

  bool keyOk = false;
  bool valueOk = false;
  int columns = 0;
  if (auto error = Query(db, "PRAGMA table_info(prefs)", [&](sqlite3_stmt* stmt) {
        ++columns;
        const std::string name = ColumnText(stmt, 1);
        const std::string type = ColumnText(stmt, 2);
        const int pk = sqlite3_column_int(stmt, 5);
        if (name == "key") keyOk = pk == 1 && sqlite3_stricmp(type.c_str(), "TEXT") == 0;
        if (name == "value") valueOk = pk == 0 && type.empty();
      })) {
    return error;
  }
  if (columns == 2 && keyOk && valueOk) return std::nullopt;
  return SetupError{SQLITE_CORRUPT, "the prefs table has an unexpected shape"};
}

int ClampToInt(sqlite3_int64 v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// A double beyond float's range has no defined conversion; infinities convert as they are.
float ClampToFloat(double v) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (!std::isinf(v)) {
    if (v > kMax) return std::numeric_limits<float>::max();
    if (v < -kMax) return std::numeric_limits<float>::lowest();
  }
  return static_cast<float>(v);
}

std::optional<SetupError> LoadRows(sqlite3* db, const std::string& path, Log& log, PreferenceMap& values) {
  return Query(db, kSelectAll, [&](sqlite3_stmt* stmt) {
    std::string key = ColumnText(stmt, 0);
    switch (sqlite3_column_type(stmt, 1)) {
      case SQLITE_INTEGER:
        values.insert_or_assign(std::move(key), ClampToInt(sqlite3_column_int64(stmt, 1)));
        break;
      case SQLITE_FLOAT:
        values.insert_or_assign(std::move(key), ClampToFloat(sqlite3_column_double(stmt, 1)));
        break;
      case SQLITE_TEXT:
        values.insert_or_assign(std::move(key), ColumnText(stmt, 1));
        break;
      default:
        log.Warning("Preference '" + key + "' in " + path + " holds neither text nor a number; skipped");
        break;
    }
  });
}

void CloseDatabase(sqlite3*& db, sqlite3_stmt*& upsert, sqlite3_stmt*& erase) {
  sqlite3_finalize(upsert);
  sqlite3_finalize(erase);
  sqlite3_close(db);
  upsert = nullptr;
  erase = nullptr;
  db = nullptr;
}

std::optional<SetupError> Prepare(sqlite3* db, sqlite3_stmt*& upsert, sqlite3_stmt*& erase) {
  int rc = sqlite3_prepare_v2(db, kUpsert, -1, &upsert, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, kDelete, -1, &erase, nullptr);
  if (rc != SQLITE_OK) return ErrorOf(db, rc);
  return std::nullopt;
}

// Checks the file and reads every row. Every check that can reject the file only reads it.
std::optional<SetupError> ReadDatabase(sqlite3* db, const std::string& path, Log& log, bool& tableExists,
                                       PreferenceMap& values) {
  if (auto error = QuickCheck(db)) return error;
  if (auto error = FindTable(db, tableExists)) return error;
  if (tableExists) return LoadRows(db, path, log, values);
  return std::nullopt;
}

// Opens, checks and reads the whole file. On failure nothing stays open and values is empty.
std::optional<SetupError> OpenDatabase(const std::string& path, Log& log, sqlite3*& db, sqlite3_stmt*& upsert,
                                       sqlite3_stmt*& erase, PreferenceMap& values) {
  auto fail = [&](SetupError error) {
    CloseDatabase(db, upsert, erase);
    values.clear();
    return std::optional<SetupError>(std::move(error));
  };

  int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return fail(ErrorOf(db, rc));
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // Until the file is known to be sound, closing must not checkpoint a WAL into it or delete that WAL:
  // a rejected profile is kept exactly as it was found.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  bool tableExists = false;
  if (auto error = ReadDatabase(db, path, log, tableExists, values)) return fail(std::move(*error));
  if (tableExists) {
    if (auto error = Prepare(db, upsert, erase)) return fail(std::move(*error));
  }

  // WAL with synchronous=NORMAL: a commit is in the log before the write returns, without an fsync per write.
  std::string mode;
  if (auto error = Query(db, "PRAGMA journal_mode=WAL", [&](sqlite3_stmt* stmt) { mode = ColumnText(stmt, 0); })) {
    return fail(std::move(*error));
  }
  if (sqlite3_stricmp(mode.c_str(), "wal") != 0) {
    log.Warning("Profile " + path + " stays in journal mode '" + mode + "'; writes will be slower");
  }
  if (auto error = Exec(db, "PRAGMA synchronous=NORMAL")) return fail(std::move(*error));
  if (!tableExists) {
    if (auto error = Exec(db, kCreateTable)) return fail(std::move(*error));
    if (auto error = Prepare(db, upsert, erase)) return fail(std::move(*error));
  }
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return std::nullopt;
}

// SQLite reads these parameters only from a URI; an absolute path gets an empty authority so "//x" stays a path.
std::string FileUri(const std::string& path, const char* query) {
  std::string uri = path.starts_with('/') ? "file://" : "file:";
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4U];
      uri += kHex[static_cast<unsigned char>(c) & 0xFU];
    } else {
      uri += c;
    }
  }
  return uri + "?" + query;
}

bool HoldsData(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return !ec && size > 0;
}

// For a file that can be read but not written. A plain read-only open still needs the WAL's shared memory,
// which a full disk cannot give; an immutable open needs nothing but the file, so it serves when no WAL holds
// commits the file lacks.
std::optional<SetupError> OpenReadOnlyDatabase(const std::string& path, Log& log, sqlite3*& db, PreferenceMap& values) {
  std::optional<SetupError> first;
  for (const char* query : {"mode=ro", "immutable=1"}) {
    if (std::string_view(query) == "immutable=1" && HoldsData(path + "-wal")) break;
    int rc = sqlite3_open_v2(FileUri(path, query).c_str(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    std::optional<SetupError> error;
    bool tableExists = false;
    if (rc != SQLITE_OK) {
      error = ErrorOf(db, rc);
    } else {
      sqlite3_busy_timeout(db, kBusyTimeoutMs);
      error = ReadDatabase(db, path, log, tableExists, values);
    }
    if (!error) return std::nullopt;
    sqlite3_close(db);
    db = nullptr;
    values.clear();
    if (!first) first = std::move(error);
  }
  return first;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Renames the file to the first free <path>.corrupt-N, with its WAL, shared memory and rollback journal: they
// belong to it, and a WAL or journal left behind would be replayed into the fresh file. Returns the new name, or
// sets error.
std::optional<std::string> MoveAside(const std::string& path, std::string& error) {
  if (!Exists(path)) {
    error = "there is no file to move aside";
    return std::nullopt;
  }
  std::string target;
  for (int n = 1; n <= kMaxMovedAsideCopies && target.empty(); ++n) {
    std::string candidate = path + ".corrupt-" + std::to_string(n);
    if (!Exists(candidate)) target = std::move(candidate);
  }
  if (target.empty()) {
    error = "every name up to " + path + ".corrupt-" + std::to_string(kMaxMovedAsideCopies) + " is taken";
    return std::nullopt;
  }
  std::error_code ec;
  fs::rename(path, target, ec);
  if (ec) {
    error = "could not rename it to " + target + ": " + ec.message();
    return std::nullopt;
  }
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const std::string from = path + suffix;
    if (!Exists(from)) continue;
    fs::rename(from, target + suffix, ec);
    if (ec) {
      error = "moved it to " + target + " but could not move " + from + ": " + ec.message();
      return std::nullopt;
    }
  }
  return target;
}

void BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  // A null pointer would bind SQL NULL, which is not the empty string the caller meant.
  const char* data = text.data() != nullptr ? text.data() : "";
  sqlite3_bind_text64(stmt, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

}  // namespace

SqlitePreferences::SqlitePreferences(std::string path, Log& log) : path_(std::move(path)), log_(log) {}

SqlitePreferences::~SqlitePreferences() {
  CloseDatabase(db_, upsert_, delete_);
  // Only after the database is closed, so a copy started meanwhile never sees it half shut.
  if (lockFd_ >= 0) {
    flock(lockFd_, LOCK_UN);
    close(lockFd_);
  }
}

SqlitePreferences::OpenResult SqlitePreferences::Open(const std::string& path, Log& log) {
  OpenResult result;
  auto failWith = [&](OpenStatus status, std::string message) {
    result.store.reset();
    result.status = status;
    result.message = std::move(message);
    log.Error(result.message);
    return std::move(result);
  };

  try {
    // SQLite would take an empty name as a private temporary database and lose everything on exit.
    if (path.empty()) return failWith(OpenStatus::Failed, "No profile path was given");

    // SQLite cannot open a directory, and moving it aside as a damaged file would move everything in it.
    std::error_code statusError;
    const fs::file_status status = fs::status(path, statusError);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
      return failWith(OpenStatus::Unreadable, "Profile " + path + " is " +
                                                  (fs::is_directory(status) ? "a directory" : "not a regular file") +
                                                  ", not a profile file; it is left as it is");
    }

    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
      std::error_code ec;
      fs::create_directories(parent, ec);
      if (ec) {
        return failWith(OpenStatus::Failed, "Could not create the directory " + parent.string() + " for profile " +
                                                path + ": " + ec.message());
      }
    }

    const std::string lockPath = path + ".lock";
    // flock needs no write access, so a lock file left by another user still serves.
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      const int openErrno = errno;
      return failWith(OpenStatus::Failed, "Could not open the lock file " + lockPath + ": " + std::strerror(openErrno));
    }
    std::unique_ptr<SqlitePreferences> store(new SqlitePreferences(path, log));
    store->lockFd_ = fd;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int lockErrno = errno;
      if (lockErrno == EWOULDBLOCK) {
        return failWith(OpenStatus::Locked, "Profile " + path + " is in use by another running copy of the game");
      }
      // A file system without flock still holds a usable profile; going on beats losing this session's progress.
      log.Warning("Could not lock " + lockPath + " (" + std::strerror(lockErrno) + "); going on without the lock");
    }

    auto error = OpenDatabase(path, log, store->db_, store->upsert_, store->delete_, store->MutableValues());
    if (!error) {
      if (sqlite3_db_readonly(store->db_, "main") == 1) {
        // SQLite fell back to reading a file it may not write.
        CloseDatabase(store->db_, store->upsert_, store->delete_);
        store->MutableValues().clear();
        error = SetupError{SQLITE_READONLY, "attempt to write a readonly database", EACCES};
      } else {
        result.status = OpenStatus::Opened;
        result.store = std::move(store);
        return result;
      }
    }
    if (!IsDamaged(*error)) {
      // Kept as it is: only writing it failed, or reading it at all.
      if (auto readError = OpenReadOnlyDatabase(path, log, store->db_, store->MutableValues())) {
        if ((readError->code & 0xff) == SQLITE_CANTOPEN && IsPermission(readError->systemErrno)) {
          return failWith(OpenStatus::Unreadable, "Profile " + path +
                                                      " cannot be read: " + std::strerror(readError->systemErrno) +
                                                      " (it is left as it is; this user needs permission to read "
                                                      "and write it)");
        }
        return failWith(OpenStatus::Failed, "Could not open profile " + path + ": " + error->reason);
      }
      store->isReadOnly_ = true;
      result.status = OpenStatus::ReadOnly;
      result.message = "Profile " + path + " cannot be saved (" + WhyNotWritable(*error) +
                       "): its progress is read as it is, and nothing from this run is saved";
      log.Warning(result.message);
      result.store = std::move(store);
      return result;
    }

    std::string moveError;
    const auto aside = MoveAside(path, moveError);
    if (!aside) {
      return failWith(OpenStatus::Failed,
                      "Profile " + path + " could not be read (" + error->reason + ") and " + moveError);
    }
    if (auto fresh = OpenDatabase(path, log, store->db_, store->upsert_, store->delete_, store->MutableValues())) {
      return failWith(OpenStatus::Failed, "Profile " + path + " could not be read (" + error->reason +
                                              ") and was moved to " + *aside +
                                              ", but a new one could not be created: " + fresh->reason);
    }
    result.status = OpenStatus::MovedAside;
    result.movedAsidePath = *aside;
    result.message = "Profile " + path + " could not be read (" + error->reason + "); kept it as " + *aside +
                     " and started a new one";
    log.Warning(result.message);
    result.store = std::move(store);
    return result;
  } catch (const std::exception& e) {
    return failWith(OpenStatus::Failed, "Could not open profile " + path + ": " + e.what());
  }
}

std::string SqlitePreferences::DefaultPath() {
  // Relative values are invalid for XDG variables and are ignored, as the base directory rules ask.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') return (fs::path(dataHome) / "cryptwake" / "profile.db").string();
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    return (fs::path(home) / ".local" / "share" / "cryptwake" / "profile.db").string();
  }
  return "./cryptwake-profile.db";
}

void SqlitePreferences::Persist(std::string_view key, const PreferenceValue& value) {
  if (isReadOnly_) return;  // said once when opened
  BindText(upsert_, 1, key);
  if (const auto* s = std::get_if<std::string>(&value)) {
    BindText(upsert_, 2, *s);
  } else if (const auto* i = std::get_if<int>(&value)) {
    sqlite3_bind_int64(upsert_, 2, *i);
  } else {
    sqlite3_bind_double(upsert_, 2, static_cast<double>(std::get<float>(value)));
  }
  if (sqlite3_step(upsert_) != SQLITE_DONE) {
    log_.Error("Could not save preference '" + std::string(key) + "' to " + path_ + ": " + sqlite3_errmsg(db_));
  }
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
}

void SqlitePreferences::PersistDelete(std::string_view key) {
  if (isReadOnly_) return;
  BindText(delete_, 1, key);
  if (sqlite3_step(delete_) != SQLITE_DONE) {
    log_.Error("Could not delete preference '" + std::string(key) + "' from " + path_ + ": " + sqlite3_errmsg(db_));
  }
  sqlite3_reset(delete_);
  sqlite3_clear_bindings(delete_);
}

void SqlitePreferences::PersistDeleteAll() {
  if (isReadOnly_) return;
  if (auto error = Exec(db_, kDeleteAll)) {
    log_.Error("Could not clear the preferences in " + path_ + ": " + error->reason);
  }
}

void SqlitePreferences::BeginBatch() {
  if (isReadOnly_ || batchDepth_++ > 0) return;
  if (auto error = Exec(db_, "BEGIN IMMEDIATE")) {
    log_.Error("Could not start a batch of writes in " + path_ + ": " + error->reason + "; each write is saved alone");
  }
}

void SqlitePreferences::EndBatch() {
  if (isReadOnly_ || batchDepth_ == 0 || --batchDepth_ > 0) return;
  if (!sqlite3_get_autocommit(db_)) {
    if (auto error = Exec(db_, "COMMIT")) {
      log_.Error("Could not save a batch of writes to " + path_ + ": " + error->reason);
    }
  }
}

}  // namespace cw
