#include <sqlite3.h>

#include <mutex>
#include <string_view>
#include <unordered_map>

#include "server/Storage.h"

namespace cw::server {

namespace {

// One connection, one writer: SQLite serialises writes anyway, and a lock in the process keeps
// them from waiting on each other's busy time-outs.
class SqliteStorage final : public Storage {
 public:
  explicit SqliteStorage(sqlite3* db) : db_(db) {}
  ~SqliteStorage() override {
    // The cached statements go first: sqlite3_close refuses to close a connection that still has
    // unfinalized ones. An entry whose compilation failed is null, which sqlite3_finalize ignores.
    for (const auto& [sql, stmt] : prepared_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }
  SqliteStorage(const SqliteStorage&) = delete;
  SqliteStorage& operator=(const SqliteStorage&) = delete;

  // The strings are copied into the result before the statement is reset. Since the statement is
  // declared after the lock, it is also reset before the mutex is released; the other methods rely
  // on the same order.
  std::optional<Device> FindDevice(const std::string& installId) override {
    const std::lock_guard lock(mutex_);
    Statement s(*this, "SELECT player_id, secret_hash FROM devices WHERE install_id = ?1");
    s.Bind(1, installId);
    if (!s.Row()) return std::nullopt;
    return Device{s.Text(0), s.Text(1)};
  }

  // Returns the stored device with false, or adds `fresh` and returns it with true. For a known
  // device the token hash and expiry are not used: no session is written, so that is left to
  // AddSession.
  std::optional<FoundDevice> FindOrAddDevice(const std::string& installId, const Device& fresh,
                                             const std::string& tokenHash, std::int64_t expiresMs) override {
    const std::lock_guard lock(mutex_);
    // One transaction for the look-up and the three rows: each commit costs file locks and a WAL
    // append, more than the statements themselves.
    Exec("BEGIN IMMEDIATE");
    {
      Statement s(*this, "SELECT player_id, secret_hash FROM devices WHERE install_id = ?1");
      s.Bind(1, installId);
      if (s.Row()) {
        // The strings are copied out first because a reset ends the life of the column text. The
        // reset then finishes the read, so no statement is still on a row when the transaction is
        // rolled back.
        FoundDevice found{{s.Text(0), s.Text(1)}, false};
        s.Reset();
        Exec("ROLLBACK");
        return found;
      }
    }
    Statement d(*this, "INSERT INTO devices(install_id, player_id, secret_hash) VALUES (?1, ?2, ?3)");
    d.Bind(1, installId);
    d.Bind(2, fresh.playerId);
    d.Bind(3, fresh.secretHash);
    // Step rather than Row, because Row gives false both for a finished insert and for a failed
    // one. The rollback comes before the throw so that the connection is not left inside a
    // transaction for the next caller.
    if (d.Step() != SQLITE_DONE) {
      Exec("ROLLBACK");
      throw StorageError("the database refused a new device");
    }
    // Both helpers join the open transaction, so the device, its player and its first session
    // become visible together at COMMIT.
    AddPlayer(fresh.playerId);
    InsertSession(tokenHash, fresh.playerId, expiresMs);
    Exec("COMMIT");
    return FoundDevice{fresh, true};
  }

  void AddSession(const std::string& tokenHash, const std::string& playerId, std::int64_t expiresMs) override {
    const std::lock_guard lock(mutex_);
    InsertSession(tokenHash, playerId, expiresMs);
  }

  // The expiry is returned, not compared: a session past its time is still found here, and the
  // caller has to look at the time.
  std::optional<Session> FindSession(const std::string& tokenHash) override {
    const std::lock_guard lock(mutex_);
    Statement s(*this, "SELECT player_id, expires_ms FROM sessions WHERE token_hash = ?1");
    s.Bind(1, tokenHash);
    if (!s.Row()) return std::nullopt;
    return Session{s.Text(0), s.Int(1)};
  }

  void AddRun(const Run& run) override {
    const std::lock_guard lock(mutex_);
    Statement s(*this,
                "INSERT INTO runs(run_id, player_id, seed, level_id, hero, items, created_ms, taken) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0)");
    s.Bind(1, run.runId);
    s.Bind(2, run.playerId);
    // SQLite integers are signed 64-bit, so a seed above the signed maximum is stored as a
    // negative number: 18446744073709551615 becomes -1, and the cast in TakeRun turns it back.
    s.Bind(3, static_cast<std::int64_t>(run.seed));
    s.Bind(4, static_cast<std::int64_t>(run.levelId));
    s.Bind(5, run.hero);
    s.Bind(6, run.items);
    s.Bind(7, run.createdMs);
    s.Row();
  }

  // Hands a run out at most once. The UPDATE claims it and also checks the owner, which is why the
  // SELECT after it needs only the run id. An unknown run, another player's run and one already
  // taken all give nullopt.
  std::optional<Run> TakeRun(const std::string& runId, const std::string& playerId) override {
    const std::lock_guard lock(mutex_);
    if (!TakeOnce("UPDATE runs SET taken = 1 WHERE run_id = ?1 AND player_id = ?2 AND taken = 0", runId, playerId)) {
      return std::nullopt;
    }
    Statement s(*this, "SELECT seed, level_id, hero, items, created_ms FROM runs WHERE run_id = ?1");
    s.Bind(1, runId);
    if (!s.Row()) return std::nullopt;
    return Run{runId,     playerId, static_cast<std::uint64_t>(s.Int(0)), static_cast<int>(s.Int(1)), s.Text(2),
               s.Text(3), s.Int(4)};
  }

  // True only when the board changed. With 500 stored, 400 or another 500 fails the WHERE, changes
  // no row and gives false; 600 replaces it and gives true, as does a player's first score.
  bool RaiseBest(const std::string& board, const std::string& playerId, std::int64_t value) override {
    const std::lock_guard lock(mutex_);
    Statement s(
        *this,
        "INSERT INTO scores(board, player_id, value) VALUES (?1, ?2, ?3) "
        "ON CONFLICT(board, player_id) DO UPDATE SET value = excluded.value WHERE excluded.value > scores.value");
    s.Bind(1, board);
    s.Bind(2, playerId);
    s.Bind(3, value);
    s.Row();
    return sqlite3_changes(db_) == 1;
  }

  // One process writes the file: after the first load every change reaches the ranks directly.
  ScoreChanges ScoresSince(const std::string& board, std::int64_t cursor) override {
    // Cursor 0 asks for the whole board. The cursor handed back is 1, so a caller that passes it
    // in next time gets an empty list without a query.
    ScoreChanges changes{{}, 1};
    if (cursor != 0) return changes;
    const std::lock_guard lock(mutex_);
    // The inner join supplies the names, and leaves out a score whose player has no row in
    // `players`.
    Statement s(*this,
                "SELECT s.player_id, s.value, p.display_name FROM scores s JOIN players p USING (player_id) "
                "WHERE s.board = ?1");
    s.Bind(1, board);
    while (s.Row()) changes.scores.push_back({s.Text(0), s.Int(1), s.Text(2)});
    return changes;
  }

  // The result matches the input in length and order, repeated ids included; an id with no player
  // gets an empty string, so callers can pair the two lists by index.
  std::vector<std::string> DisplayNames(const std::vector<std::string>& playerIds) override {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    Statement s(*this, "SELECT display_name FROM players WHERE player_id = ?1");
    for (const std::string& id : playerIds) {
      // A statement that has been stepped refuses new bindings until it is reset, so this must
      // come before Bind on each round.
      s.Reset();
      s.Bind(1, id);
      names.push_back(s.Row() ? s.Text(0) : "");
    }
    return names;
  }

  // The cap is a rolling 24 hours, not a calendar day: with `perDay` 3, a fourth change is refused
  // until the oldest of the three is a full day old. The count, the update and the log row share
  // one transaction, so only a name that was really set uses up part of the allowance.
  NameChange SetName(const std::string& playerId, const std::string& name, const std::string& folded,
                     std::int64_t nowMs, int perDay) override {
    const std::lock_guard lock(mutex_);
    constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;
    Exec("BEGIN IMMEDIATE");
    if (CountSince("SELECT COUNT(*) FROM name_changes WHERE player_id = ?1 AND at_ms > ?2", playerId, nowMs - kDayMs) >=
        perDay) {
      Exec("ROLLBACK");
      return NameChange::TooOften;
    }
    Statement s(*this, "UPDATE players SET display_name = ?2, folded_name = ?3 WHERE player_id = ?1");
    s.Bind(1, playerId);
    s.Bind(2, name);
    s.Bind(3, folded);
    // The unique index on `folded_name` decides whether a name is taken, so no separate look-up is
    // needed. A player may set a name that folds to its own current one, since its row does not
    // conflict with itself.
    if (s.Step() == SQLITE_CONSTRAINT) {
      Exec("ROLLBACK");
      return NameChange::Taken;
    }
    Statement log(*this, "INSERT INTO name_changes(player_id, at_ms) VALUES (?1, ?2)");
    log.Bind(1, playerId);
    log.Bind(2, nowMs);
    log.Row();
    Exec("COMMIT");
    return NameChange::Done;
  }

  bool AddVideo(const Video& video, int perDay) override {
    const std::lock_guard lock(mutex_);
    constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;
    Exec("BEGIN IMMEDIATE");
    // Counts videos issued in the last 24 hours whether or not they were completed, so asking for
    // one uses up the allowance.
    if (CountSince("SELECT COUNT(*) FROM videos WHERE player_id = ?1 AND issued_ms > ?2", video.playerId,
                   video.issuedMs - kDayMs) >= perDay) {
      Exec("ROLLBACK");
      return false;
    }
    Statement s(*this, "INSERT INTO videos(nonce, player_id, slot, issued_ms, done) VALUES (?1, ?2, ?3, ?4, 0)");
    s.Bind(1, video.nonce);
    s.Bind(2, video.playerId);
    s.Bind(3, video.slot);
    s.Bind(4, video.issuedMs);
    s.Row();
    Exec("COMMIT");
    return true;
  }

  // Works like TakeRun: the UPDATE lets a nonce complete once, and only for the player it was
  // issued to; the slot and issue time are read afterwards.
  std::optional<Video> CompleteVideo(const std::string& nonce, const std::string& playerId) override {
    const std::lock_guard lock(mutex_);
    if (!TakeOnce("UPDATE videos SET done = 1 WHERE nonce = ?1 AND player_id = ?2 AND done = 0", nonce, playerId)) {
      return std::nullopt;
    }
    Statement s(*this, "SELECT slot, issued_ms FROM videos WHERE nonce = ?1");
    s.Bind(1, nonce);
    if (!s.Row()) return std::nullopt;
    return Video{nonce, playerId, s.Text(0), s.Int(1)};
  }

  Config GetConfig() override {
    const std::lock_guard lock(mutex_);
    Statement s(*this, "SELECT json, version FROM config WHERE id = 1");
    // Version 0 marks a config that was never set; the first SetConfig stores version 1.
    if (!s.Row()) return {"{}", 0};
    return {s.Text(0), s.Int(1)};
  }

  void SetConfig(const std::string& json) override {
    const std::lock_guard lock(mutex_);
    // `config.version` is the stored number, so each later call adds one, even when the JSON is
    // the same as before.
    Statement s(*this,
                "INSERT INTO config(id, json, version) VALUES (1, ?1, 1) "
                "ON CONFLICT(id) DO UPDATE SET json = excluded.json, version = config.version + 1");
    s.Bind(1, json);
    s.Row();
  }

  std::optional<Account> FindAccount(const std::string& user) override {
    const std::lock_guard lock(mutex_);
    Statement s(*this, "SELECT player_id, password_hash, failures, locked_until_ms FROM accounts WHERE user_name = ?1");
    s.Bind(1, user);
    if (!s.Row()) return std::nullopt;
    return Account{s.Text(0), s.Text(1), static_cast<int>(s.Int(2)), s.Int(3)};
  }

  // False when the user name is taken or the player already has an account, since both columns are
  // unique and OR IGNORE skips the insert for either. With `newPlayer` the player's row is added
  // in the same transaction, so a refused account leaves no player behind.
  bool AddAccount(const std::string& user, const std::string& playerId, bool newPlayer,
                  const std::string& passwordHash) override {
    const std::lock_guard lock(mutex_);
    Exec("BEGIN IMMEDIATE");
    Statement s(*this,
                "INSERT OR IGNORE INTO accounts(user_name, player_id, password_hash, failures, locked_until_ms) "
                "VALUES (?1, ?2, ?3, 0, 0)");
    s.Bind(1, user);
    s.Bind(2, playerId);
    s.Bind(3, passwordHash);
    s.Row();
    // Read before AddPlayer, whose own insert would overwrite the connection's change count.
    const bool added = sqlite3_changes(db_) == 1;
    if (added && newPlayer) AddPlayer(playerId);
    Exec(added ? "COMMIT" : "ROLLBACK");
    return added;
  }

  void FailLogin(const std::string& user, int lockAfter, std::int64_t lockedUntilMs) override {
    const std::lock_guard lock(mutex_);
    // Both CASE expressions see the old `failures`, as SQL evaluates the right-hand sides before
    // assigning. With `lockAfter` 5, a count of 3 becomes 4 and the lock time stays; a count of 4
    // sets the lock time and restarts at 0. An unknown user matches no row.
    Statement s(*this,
                "UPDATE accounts SET "
                "locked_until_ms = CASE WHEN failures + 1 >= ?2 THEN ?3 ELSE locked_until_ms END, "
                "failures = CASE WHEN failures + 1 >= ?2 THEN 0 ELSE failures + 1 END WHERE user_name = ?1");
    s.Bind(1, user);
    s.Bind(2, static_cast<std::int64_t>(lockAfter));
    s.Bind(3, lockedUntilMs);
    s.Row();
  }

  void ClearLoginFailures(const std::string& user) override {
    const std::lock_guard lock(mutex_);
    // The `failures <> 0` test spares the usual login a write. The lock time is left as it is.
    Statement s(*this, "UPDATE accounts SET failures = 0 WHERE user_name = ?1 AND failures <> 0");
    s.Bind(1, user);
    s.Row();
  }

  // The batch shares one transaction and therefore one commit. `level_funnel` holds running totals
  // updated along with the events, so Funnel reads one row per level instead of scanning every
  // event.
  void AddEvents(const std::vector<Event>& events) override {
    const std::lock_guard lock(mutex_);
    Exec("BEGIN IMMEDIATE");
    Statement add(*this,
                  "INSERT INTO events(player_id, name, params, level, client_ms, received_ms) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    // In the update part a bare `starts` is the stored total and `excluded.starts` the new amount:
    // a level at 10 starts and 4 wins that receives 1 and 0 becomes 11 and 4.
    Statement count(*this,
                    "INSERT INTO level_funnel(level, starts, wins) VALUES (?1, ?2, ?3) ON CONFLICT(level) "
                    "DO UPDATE SET starts = starts + excluded.starts, wins = wins + excluded.wins");
    for (const Event& e : events) {
      add.Reset();
      add.Bind(1, e.playerId);
      add.Bind(2, e.name);
      add.Bind(3, e.paramsJson);
      add.Bind(4, static_cast<std::int64_t>(e.level));
      add.Bind(5, e.clientMs);
      add.Bind(6, e.receivedMs);
      add.Row();
      const auto [starts, wins] = FunnelCounts(e);
      if (starts + wins == 0) continue;
      count.Reset();
      count.Bind(1, static_cast<std::int64_t>(e.level));
      count.Bind(2, starts);
      count.Bind(3, wins);
      count.Row();
    }
    Exec("COMMIT");
  }

  std::vector<LevelFunnel> Funnel() override {
    const std::lock_guard lock(mutex_);
    Statement s(*this, "SELECT level, starts, wins FROM level_funnel ORDER BY level");
    std::vector<LevelFunnel> rows;
    while (s.Row()) rows.push_back({static_cast<int>(s.Int(0)), s.Int(1), s.Int(2)});
    return rows;
  }

  // Runs before the storage is shared, so it takes no lock. Because of IF NOT EXISTS, existing
  // tables are left exactly as they are: a column added to this text does not reach a database
  // file that already has the table.
  bool Prepare(std::string& error) {
    // A negative `cache_size` is in KiB, so this is 64 MiB of pages; `mmap_size` is in bytes, here
    // 256 MiB; the checkpoint threshold is in WAL pages.
    const char* schema =
        "PRAGMA journal_mode = WAL;"
        "PRAGMA synchronous = NORMAL;"
        // A million players' rows: pages kept in memory and mapped rather than read again and again.
        "PRAGMA cache_size = -65536;"
        "PRAGMA mmap_size = 268435456;"
        // Fewer, longer checkpoints: a page written by many commits between two is copied once.
        "PRAGMA wal_autocheckpoint = 4000;"
        // Only chosen names are unique by their folded form; the automatic ones have none, and leaving
        // them out of the index spares every new player's commit a page.
        "CREATE TABLE IF NOT EXISTS players(player_id TEXT PRIMARY KEY, display_name TEXT NOT NULL,"
        " folded_name TEXT);"
        "CREATE UNIQUE INDEX IF NOT EXISTS players_by_folded_name ON players(folded_name)"
        " WHERE folded_name IS NOT NULL;"
        "CREATE TABLE IF NOT EXISTS name_changes(player_id TEXT NOT NULL, at_ms INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS name_changes_by_player ON name_changes(player_id, at_ms);"
        // Looked up only by their random keys: stored in that key's tree alone (WITHOUT ROWID), a new
        // login writes one page of each rather than a row page and an index page.
        "CREATE TABLE IF NOT EXISTS devices(install_id TEXT PRIMARY KEY, player_id TEXT NOT NULL,"
        " secret_hash TEXT NOT NULL) WITHOUT ROWID;"
        "CREATE TABLE IF NOT EXISTS sessions(token_hash TEXT PRIMARY KEY, player_id TEXT NOT NULL,"
        " expires_ms INTEGER NOT NULL) WITHOUT ROWID;"
        "CREATE TABLE IF NOT EXISTS config(id INTEGER PRIMARY KEY CHECK (id = 1), json TEXT NOT NULL,"
        " version INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS runs(run_id TEXT PRIMARY KEY, player_id TEXT NOT NULL, seed INTEGER NOT NULL,"
        " level_id INTEGER NOT NULL, hero TEXT NOT NULL, items TEXT NOT NULL, created_ms INTEGER NOT NULL,"
        " taken INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS scores(board TEXT NOT NULL, player_id TEXT NOT NULL, value INTEGER NOT NULL,"
        " PRIMARY KEY(board, player_id));"
        "CREATE TABLE IF NOT EXISTS videos(nonce TEXT PRIMARY KEY, player_id TEXT NOT NULL, slot TEXT NOT NULL,"
        " issued_ms INTEGER NOT NULL, done INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS videos_by_player ON videos(player_id, issued_ms);"
        "CREATE TABLE IF NOT EXISTS accounts(user_name TEXT PRIMARY KEY, player_id TEXT NOT NULL UNIQUE,"
        " password_hash TEXT NOT NULL, failures INTEGER NOT NULL, locked_until_ms INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS events(player_id TEXT NOT NULL, name TEXT NOT NULL, params TEXT NOT NULL,"
        " level INTEGER NOT NULL, client_ms INTEGER NOT NULL, received_ms INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS level_funnel(level INTEGER PRIMARY KEY, starts INTEGER NOT NULL,"
        " wins INTEGER NOT NULL);";
    char* message = nullptr;
    if (sqlite3_exec(db_, schema, nullptr, nullptr, &message) != SQLITE_OK) {
      // SQLite allocates the message, so it is copied into `error` before being freed; it can be
      // null when that allocation itself fails.
      error = message != nullptr ? message : "cannot make the tables";
      sqlite3_free(message);
      return false;
    }
    return true;
  }

 private:
  // A prepared statement, its parameters bound by number: values never become SQL text.
  class Statement {
   public:
    // Prepared once per text and kept: every call after the first only binds and steps.
    Statement(SqliteStorage& storage, const char* sql) {
      // The map's key is a view of `sql`, not a copy, so the text must outlive the storage: pass
      // string literals only. Two Statements with equal text share one compiled statement and must
      // not be alive at the same time, or one would reset the other's rows. A failed compilation
      // leaves null in the slot and is tried again next time.
      sqlite3_stmt*& kept = storage.prepared_[sql];
      if (kept == nullptr) sqlite3_prepare_v2(storage.db_, sql, -1, &kept, nullptr);
      stmt_ = kept;
    }
    // Resets but does not finalize, since the cache owns the statement. An unreset one could hold
    // its read open and pass its bindings on to the next user.
    ~Statement() { Reset(); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void Bind(int i, const std::string& v) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so `v` need not live until the step.
      // Parameters count from 1, while the columns in Text and Int count from 0.
      sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void Bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
    // False means finished or failed alike; callers that must tell these apart use Step.
    bool Row() { return Step() == SQLITE_ROW; }
    void Reset() {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
    // A statement that did not compile reports an ordinary error here instead of being stepped as
    // null.
    int Step() { return stmt_ != nullptr ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    std::string Text(int column) const {
      // The pointer is valid only until the next step or reset, hence the copy; SQL NULL becomes
      // an empty string.
      const auto* text = sqlite3_column_text(stmt_, column);
      return text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }

   private:
    sqlite3_stmt* stmt_ = nullptr;
  };

  // BEGIN, COMMIT and ROLLBACK, prepared once like every other statement (sqlite3_exec would
  // compile them again on every call).
  void Exec(const char* sql) { Statement(*this, sql).Step(); }

  // The caller already holds the mutex. It is not recursive, so FindOrAddDevice must use this
  // helper and not AddSession, which would lock again.
  void InsertSession(const std::string& tokenHash, const std::string& playerId, std::int64_t expiresMs) {
    Statement s(*this, "INSERT INTO sessions(token_hash, player_id, expires_ms) VALUES (?1, ?2, ?3)");
    s.Bind(1, tokenHash);
    s.Bind(2, playerId);
    s.Bind(3, expiresMs);
    s.Row();
  }

  // A new player's row, named by the row's own number (the next after the last, which is what
  // SQLite would give it, set here so the name is written with the row): no two players ever get
  // the same name.
  void AddPlayer(const std::string& playerId) {
    // With 41 as the highest rowid the new row gets 42 and the name 'User42'. On an empty table
    // MAX is NULL, IFNULL makes it 0, and the first player is 'User1'.
    Statement p(*this,
                "INSERT INTO players(rowid, player_id, display_name) "
                "SELECT n, ?1, 'User' || n FROM (SELECT IFNULL(MAX(rowid), 0) + 1 AS n FROM players)");
    p.Bind(1, playerId);
    p.Row();
  }

  // Marks the row of `id` and `playerId` used; false when there was none left unused.
  bool TakeOnce(const char* sql, const std::string& id, const std::string& playerId) {
    // `sql` must be an UPDATE that both tests and sets the used flag, with the id as ?1 and the
    // player as ?2. The first call changes one row; a repeat matches none and gives false.
    Statement take(*this, sql);
    take.Bind(1, id);
    take.Bind(2, playerId);
    take.Row();
    return sqlite3_changes(db_) == 1;
  }
  // A player's rows since a moment (name changes, videos): the daily caps count them.
  std::int64_t CountSince(const char* sql, const std::string& playerId, std::int64_t sinceMs) {
    // The bound is exclusive: a row exactly at `sinceMs` is not counted.
    Statement count(*this, sql);
    count.Bind(1, playerId);
    count.Bind(2, sinceMs);
    return count.Row() ? count.Int(0) : 0;
  }

  sqlite3* db_;
  std::unordered_map<std::string_view, sqlite3_stmt*> prepared_;  // by the statement's text
  // Guards the connection and the statement cache. It also keeps a write and the sqlite3_changes
  // after it together, as that count belongs to the whole connection and another thread's write
  // would replace it.
  std::mutex mutex_;
};

}  // namespace

// Returns null with `error` filled in when the file cannot be opened or the tables cannot be made.
std::unique_ptr<Storage> OpenSqliteStorage(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  // Every call holds the storage's own mutex, so SQLite's per-call locking would only be paid twice.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    // A failed open usually still yields a handle, which carries the message and has to be closed,
    // so the text is read first. The handle is null only when memory ran out, and closing null
    // does nothing.
    error = "cannot open " + path + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return nullptr;
  }
  auto storage = std::make_unique<SqliteStorage>(db);
  // From here the storage owns the connection, so returning early destroys it and closes the
  // database.
  if (!storage->Prepare(error)) return nullptr;
  return storage;
}

}  // namespace cw::server
