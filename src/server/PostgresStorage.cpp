/*
 * Keeps the game server's durable state in PostgreSQL through libpq, behind the Storage interface.
 * A call leases one connection from a fixed pool, runs named prepared statements on it through
 * Query, and turns the text rows into plain structs; calls that need several statements to hold
 * together wrap them in a Transaction. Opening the store fills the pool and makes the tables
 * before any other call may use them. Races between threads and server processes are settled in
 * the SQL itself, by conditional updates, unique keys and row locks, so the pool's mutex guards
 * nothing but the list of idle connections. Failures leave as StorageError, and a lost connection
 * is replaced when it is next leased.
 */
#include <libpq-fe.h>

#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "server/Storage.h"

namespace cw::server {

namespace {

// Sent at every start, so each statement must be harmless when its object exists already. IF NOT
// EXISTS also means that a column changed here does not reach a table made earlier. A player's
// folded_name stays NULL until a name is chosen; UNIQUE allows many NULLs, so automatic names
// never collide on it.
constexpr const char* kSchema =
    "CREATE SEQUENCE IF NOT EXISTS player_numbers;"
    "CREATE TABLE IF NOT EXISTS players(player_id text PRIMARY KEY, display_name text NOT NULL,"
    " folded_name text UNIQUE);"
    "CREATE TABLE IF NOT EXISTS name_changes(player_id text NOT NULL, at_ms bigint NOT NULL);"
    "CREATE INDEX IF NOT EXISTS name_changes_by_player ON name_changes(player_id, at_ms);"
    "CREATE TABLE IF NOT EXISTS devices(install_id text PRIMARY KEY, player_id text NOT NULL,"
    " secret_hash text NOT NULL);"
    "CREATE TABLE IF NOT EXISTS sessions(token_hash text PRIMARY KEY, player_id text NOT NULL,"
    " expires_ms bigint NOT NULL);"
    "CREATE TABLE IF NOT EXISTS config(id integer PRIMARY KEY CHECK (id = 1), json text NOT NULL,"
    " version bigint NOT NULL);"
    "CREATE TABLE IF NOT EXISTS runs(run_id text PRIMARY KEY, player_id text NOT NULL, seed bigint NOT NULL,"
    " level_id integer NOT NULL, hero text NOT NULL, items text NOT NULL, created_ms bigint NOT NULL,"
    " taken boolean NOT NULL);"
    // `xid` is the writing transaction's: the change feed the server processes keep their ranks by.
    "CREATE TABLE IF NOT EXISTS scores(board text NOT NULL, player_id text NOT NULL, value bigint NOT NULL,"
    " xid xid8 NOT NULL, PRIMARY KEY(board, player_id));"
    "CREATE INDEX IF NOT EXISTS scores_by_change ON scores(board, xid);"
    "CREATE TABLE IF NOT EXISTS videos(nonce text PRIMARY KEY, player_id text NOT NULL, slot text NOT NULL,"
    " issued_ms bigint NOT NULL, done boolean NOT NULL);"
    "CREATE INDEX IF NOT EXISTS videos_by_player ON videos(player_id, issued_ms);"
    "CREATE TABLE IF NOT EXISTS accounts(user_name text PRIMARY KEY, player_id text NOT NULL UNIQUE,"
    " password_hash text NOT NULL, failures integer NOT NULL, locked_until_ms bigint NOT NULL);"
    "CREATE TABLE IF NOT EXISTS events(player_id text NOT NULL, name text NOT NULL, params text NOT NULL,"
    " level integer NOT NULL, client_ms bigint NOT NULL, received_ms bigint NOT NULL);"
    "CREATE TABLE IF NOT EXISTS level_funnel(level integer PRIMARY KEY, starts bigint NOT NULL,"
    " wins bigint NOT NULL);";

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

// A statement's answer: rows of text, read by row and column.
class Result {
 public:
  // Takes ownership of the result, which PQclear frees once, on a throw as well as on a return.
  explicit Result(PGresult* r) : result_(r, &PQclear) {}
  int Rows() const { return PQntuples(result_.get()); }
  // Copies the text out, since libpq's pointer dies with the result. An SQL NULL would read as an
  // empty string.
  std::string Text(int row, int column) const { return PQgetvalue(result_.get(), row, column); }
  // Values arrive as decimal text; one that is not a number makes stoll throw, so this is for
  // integer columns that cannot be NULL.
  std::int64_t Int(int row, int column) const { return std::stoll(PQgetvalue(result_.get(), row, column)); }
  PGresult* Get() const { return result_.get(); }
  // Rows the statement changed (INSERT, UPDATE).
  int Changed() const {
    // libpq gives the count as text, and an empty string for commands that have none, which stoi
    // would throw on.
    const char* n = PQcmdTuples(result_.get());
    return n[0] == '\0' ? 0 : std::stoi(n);
  }

 private:
  ResultPtr result_;
};

// One connection of the pool, with the statements it has prepared: every statement is sent once
// by name and then only its parameters, as text, never spliced into SQL.
struct Connection {
  // Null until Connect fills it; PQfinish accepts null, so a connection that was never opened is
  // destroyed without harm.
  PGconn* conn = nullptr;
  // Prepared statements live in the server's session, so this set is true for the current conn
  // only and is emptied when that is replaced.
  std::unordered_set<std::string> prepared;
  ~Connection() { PQfinish(conn); }
};

// A statement that failed because another writer holds the value (a unique key).
struct Conflict : StorageError {
  // Being a StorageError too, it reaches callers that do not catch it as an ordinary storage
  // failure.
  Conflict() : StorageError("a unique value is taken") {}
};

// Many threads may call at once: each works on its own leased connection, and callers beyond the
// pool's size wait their turn. A method that holds a Lease must not call another that takes one:
// with a pool of one connection the inner call would wait forever for the outer one to finish.
class PostgresStorage final : public Storage {
 public:
  // At least one connection, whatever is asked: with none, the first Lease would wait forever.
  PostgresStorage(std::string url, int connections) : url_(std::move(url)), size_(std::max(1, connections)) {}
  PostgresStorage(const PostgresStorage&) = delete;
  PostgresStorage& operator=(const PostgresStorage&) = delete;

  bool Open(std::string& error) {
    for (int i = 0; i < size_; ++i) {
      auto c = std::make_unique<Connection>();
      // One failed connection fails the whole opening; those already made are closed when the
      // storage is destroyed.
      if (!Connect(*c, error)) return false;
      idle_.push_back(std::move(c));
    }
    // Several processes starting at once would race on the catalogue: one makes the tables.
    Lease lease(*this);
    // The advisory lock belongs to the session and makes a second process wait here until the
    // first has made its tables. All processes must use the same number for that. Raising the
    // message level silences the notices that IF NOT EXISTS gives for objects already there.
    PGresult* r = PQexec(lease->conn, "SELECT pg_advisory_lock(7301); SET client_min_messages = warning;");
    PQclear(r);
    // PQexec runs a string of several statements as one transaction, so a failure part way leaves
    // none of the tables from this run behind.
    r = PQexec(lease->conn, kSchema);
    const bool made = PQresultStatus(r) == PGRES_COMMAND_OK;
    // Copied before the unlock below, because the next command on the connection replaces its
    // error message.
    if (!made) error = std::string("cannot make the tables: ") + PQerrorMessage(lease->conn);
    PQclear(r);
    // Unlocked by hand: the connection goes back to the pool and stays open, and the lock would
    // stay with it, blocking the next process to start.
    PQclear(PQexec(lease->conn, "SELECT pg_advisory_unlock(7301)"));
    return made;
  }

  std::optional<Device> FindDevice(const std::string& installId) override {
    Lease c(*this);
    const Result r =
        Query(*c, "find_device", "SELECT player_id, secret_hash FROM devices WHERE install_id = $1", {installId});
    if (r.Rows() == 0) return std::nullopt;
    return Device{r.Text(0, 0), r.Text(0, 1)};
  }

  // The inserts into players and sessions run although the final SELECT never reads them, as
  // PostgreSQL completes data-modifying WITH parts regardless. For a known install d is empty, so
  // both insert nothing: no session is stored, and the caller must add one itself. An empty answer
  // means that a racing login has not been seen yet, and asking again can find its device.
  std::optional<FoundDevice> FindOrAddDevice(const std::string& installId, const Device& fresh,
                                             const std::string& tokenHash, std::int64_t expiresMs) override {
    Lease c(*this);
    // One statement, one round trip: the device, its player (numbered by a sequence) and its first
    // session appear together or not at all; a known install comes back from the last branch, which
    // reads the table as it was before this statement. A racing login of the same install leaves
    // both branches empty until it commits.
    const Result r =
        Query(*c, "find_or_add_device",
              "WITH d AS (INSERT INTO devices(install_id, player_id, secret_hash) VALUES ($1, $2, $3) "
              "ON CONFLICT DO NOTHING RETURNING player_id, secret_hash), "
              "p AS (INSERT INTO players(player_id, display_name) "
              "SELECT player_id, 'User' || nextval('player_numbers') FROM d), "
              "s AS (INSERT INTO sessions(token_hash, player_id, expires_ms) SELECT $4::text, player_id, $5::bigint "
              "FROM d) "
              "SELECT player_id, secret_hash, true FROM d "
              "UNION ALL SELECT player_id, secret_hash, false FROM devices WHERE install_id = $1",
              {installId, fresh.playerId, fresh.secretHash, tokenHash, std::to_string(expiresMs)});
    if (r.Rows() == 0) return std::nullopt;
    // A boolean comes back as the text "t" or "f"; "t" marks a device made by this very call.
    return FoundDevice{{r.Text(0, 0), r.Text(0, 1)}, r.Text(0, 2) == "t"};
  }

  void AddSession(const std::string& tokenHash, const std::string& playerId, std::int64_t expiresMs) override {
    Lease c(*this);
    Query(*c, "add_session", "INSERT INTO sessions(token_hash, player_id, expires_ms) VALUES ($1, $2, $3)",
          {tokenHash, playerId, std::to_string(expiresMs)});
  }

  // The expiry is returned without being compared to any clock, so an expired session is found too
  // and the caller has to judge it.
  std::optional<Session> FindSession(const std::string& tokenHash) override {
    Lease c(*this);
    const Result r =
        Query(*c, "session", "SELECT player_id, expires_ms FROM sessions WHERE token_hash = $1", {tokenHash});
    if (r.Rows() == 0) return std::nullopt;
    return Session{r.Text(0, 0), r.Int(0, 1)};
  }

  void AddRun(const Storage::Run& run) override {
    Lease c(*this);
    // The seed is unsigned but bigint is signed, so its bits are kept and only the reading
    // changes: 18446744073709551615 is stored as -1, and TakeRun casts it back to the same seed.
    Query(*c, "add_run",
          "INSERT INTO runs(run_id, player_id, seed, level_id, hero, items, created_ms, taken) "
          "VALUES ($1, $2, $3, $4, $5, $6, $7, false)",
          {run.runId, run.playerId, std::to_string(static_cast<std::int64_t>(run.seed)), std::to_string(run.levelId),
           run.hero, run.items, std::to_string(run.createdMs)});
  }

  std::optional<Storage::Run> TakeRun(const std::string& runId, const std::string& playerId) override {
    Lease c(*this);
    // Checking and marking are one statement, so of two calls for the same run one gets the row;
    // the other waits for its lock, finds taken set and gets nothing. An unknown run, another
    // player's run and a run already taken all give the same empty answer.
    const Result r = Query(*c, "take_run",
                           "UPDATE runs SET taken = true WHERE run_id = $1 AND player_id = $2 AND NOT taken "
                           "RETURNING seed, level_id, hero, items, created_ms",
                           {runId, playerId});
    if (r.Rows() == 0) return std::nullopt;
    return Storage::Run{
        runId,        playerId,   static_cast<std::uint64_t>(r.Int(0, 0)), static_cast<int>(r.Int(0, 1)), r.Text(0, 2),
        r.Text(0, 3), r.Int(0, 4)};
  }

  bool RaiseBest(const std::string& board, const std::string& playerId, std::int64_t value) override {
    Lease c(*this);
    // The comparison happens under the row's lock, so two scores arriving together leave the
    // higher one. With 500 stored, 700 changes one row and answers true, while 500 or 400 changes
    // none and answers false. A refused score keeps its old xid and so does not enter the change
    // feed. A player's first score on a board is always inserted.
    const Result r = Query(*c, "raise_best",
                           "INSERT INTO scores(board, player_id, value, xid) VALUES ($1, $2, $3, pg_current_xact_id()) "
                           "ON CONFLICT(board, player_id) DO UPDATE SET value = excluded.value, xid = excluded.xid "
                           "WHERE excluded.value > scores.value",
                           {board, playerId, std::to_string(value)});
    return r.Changed() == 1;
  }

  // The cursor is the oldest transaction still running when the rows were read: every write of an
  // older one is in them, so asking again from it misses nothing, however the writers' commits
  // interleave (a newer one committed early just comes twice).
  ScoreChanges ScoresSince(const std::string& board, std::int64_t cursor) override {
    Lease c(*this);
    ScoreChanges changes;
    // Repeatable read gives both queries one snapshot. With a snapshot each, a transaction could
    // finish between them and the cursor would no longer describe the rows read.
    Transaction t(*this, *c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    const Result horizon = Query(*c, "horizon", "SELECT pg_snapshot_xmin(pg_current_snapshot())::text::bigint", {});
    changes.cursor = horizon.Int(0, 0);
    // Say transaction 100 is still running while 103 has committed: the cursor is 100, and 103's
    // row is returned now and again next time, together with 100's once that commits. Callers must
    // therefore accept the same score twice. A cursor of 0 is below every transaction number and
    // fetches the whole board.
    const Result r = Query(*c, "scores_since",
                           "SELECT s.player_id, s.value, p.display_name FROM scores s JOIN players p USING (player_id) "
                           "WHERE s.board = $1 AND s.xid >= $2::text::xid8",
                           {board, std::to_string(cursor)});
    t.Commit();
    changes.scores.reserve(static_cast<std::size_t>(r.Rows()));
    for (int i = 0; i < r.Rows(); ++i) changes.scores.push_back({r.Text(i, 0), r.Int(i, 1), r.Text(i, 2)});
    return changes;
  }

  // Other processes can write to the same database, so ranks held in memory have to follow
  // ScoresSince.
  bool Shared() const override { return true; }

  // Answers in the order asked, one name per id, repeats included; an id with no player gets an
  // empty name.
  std::vector<std::string> DisplayNames(const std::vector<std::string>& playerIds) override {
    std::vector<std::string> names(playerIds.size());
    if (playerIds.empty()) return names;
    std::string array = "{";
    for (const std::string& id : playerIds) {
      // Builds a PostgreSQL array literal, so that one parameter carries any number of ids: a and
      // b become {"a","b"}. The length is 1 only before the first id, which is the one that takes
      // no comma.
      array += array.size() > 1 ? ",\"" : "\"";
      for (const char ch : id) {
        // Inside a quoted element a quote or backslash must be escaped, or it would end the
        // element early or swallow the next character.
        if (ch == '"' || ch == '\\') array += '\\';
        array += ch;
      }
      array += '"';
    }
    array += '}';
    Lease c(*this);
    const Result r = Query(*c, "display_names",
                           "SELECT player_id, display_name FROM players WHERE player_id = ANY($1::text[])", {array});
    std::unordered_map<std::string, std::string> byId;
    for (int i = 0; i < r.Rows(); ++i) byId[r.Text(i, 0)] = r.Text(i, 1);
    // The rows come in no set order, hence the map; looking up an id it lacks adds an empty
    // string, which is the answer wanted.
    for (std::size_t i = 0; i < playerIds.size(); ++i) names[i] = byId[playerIds[i]];
    return names;
  }

  NameChange SetName(const std::string& playerId, const std::string& name, const std::string& folded,
                     std::int64_t nowMs, int perDay) override {
    constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;
    Lease c(*this);
    Transaction t(*this, *c, "BEGIN");
    // The player's row is locked first: two changes at once are counted one after the other.
    Query(*c, "lock_player", "SELECT 1 FROM players WHERE player_id = $1 FOR UPDATE", {playerId});
    // The window is the last 24 hours, not a calendar day, and a change exactly 24 hours old has
    // left it. With perDay 3, a third change finds 2 and passes, a fourth finds 3 and is refused.
    // Only completed changes are logged, so refused attempts use up nothing.
    if (CountSince(*c, "count_names", "SELECT count(*) FROM name_changes WHERE player_id = $1 AND at_ms > $2", playerId,
                   nowMs - kDayMs) >= perDay) {
      return NameChange::TooOften;
    }
    try {
      Query(*c, "set_name", "UPDATE players SET display_name = $2, folded_name = $3 WHERE player_id = $1",
            {playerId, name, folded});
    } catch (const Conflict&) {
      // The violation has already aborted the transaction, and PostgreSQL would refuse further
      // statements in it; leaving here rolls it back. A player's own present name does not
      // conflict, as it is the same row.
      return NameChange::Taken;
    }
    Query(*c, "log_name", "INSERT INTO name_changes(player_id, at_ms) VALUES ($1, $2)",
          {playerId, std::to_string(nowMs)});
    // The player's scores come through the change feed again, with the new name.
    Query(*c, "rename_scores", "UPDATE scores SET xid = pg_current_xact_id() WHERE player_id = $1", {playerId});
    t.Commit();
    return NameChange::Done;
  }

  bool AddVideo(const Video& video, int perDay) override {
    constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;
    Lease c(*this);
    Transaction t(*this, *c, "BEGIN");
    // Locks the player as SetName does, so two offers at once cannot both count the videos before
    // either has added its own and pass the limit together.
    Query(*c, "lock_player", "SELECT 1 FROM players WHERE player_id = $1 FOR UPDATE", {video.playerId});
    if (CountSince(*c, "count_videos", "SELECT count(*) FROM videos WHERE player_id = $1 AND issued_ms > $2",
                   video.playerId, video.issuedMs - kDayMs) >= perDay) {
      return false;
    }
    Query(*c, "add_video", "INSERT INTO videos(nonce, player_id, slot, issued_ms, done) VALUES ($1, $2, $3, $4, false)",
          {video.nonce, video.playerId, video.slot, std::to_string(video.issuedMs)});
    t.Commit();
    return true;
  }

  std::optional<Video> CompleteVideo(const std::string& nonce, const std::string& playerId) override {
    Lease c(*this);
    // Works as TakeRun does: the nonce is good once, and only for the player it was issued to. How
    // long ago it was issued is handed back, not judged here.
    const Result r = Query(*c, "complete_video",
                           "UPDATE videos SET done = true WHERE nonce = $1 AND player_id = $2 AND NOT done "
                           "RETURNING slot, issued_ms",
                           {nonce, playerId});
    if (r.Rows() == 0) return std::nullopt;
    return Video{nonce, playerId, r.Text(0, 0), r.Int(0, 1)};
  }

  Config GetConfig() override {
    Lease c(*this);
    const Result r = Query(*c, "get_config", "SELECT json, version FROM config WHERE id = 1", {});
    // Before the first write, clients get an empty object at version 0; SetConfig starts at 1, so
    // the two are never confused.
    if (r.Rows() == 0) return {"{}", 0};
    return {r.Text(0, 0), r.Int(0, 1)};
  }

  void SetConfig(const std::string& json) override {
    Lease c(*this);
    // The CHECK on id keeps this table to a single row. The version is raised inside the
    // statement, so concurrent writes each get their own number, and writing the same text again
    // still raises it.
    Query(*c, "set_config",
          "INSERT INTO config(id, json, version) VALUES (1, $1, 1) "
          "ON CONFLICT(id) DO UPDATE SET json = excluded.json, version = config.version + 1",
          {json});
  }

  std::optional<Account> FindAccount(const std::string& user) override {
    Lease c(*this);
    const Result r =
        Query(*c, "find_account",
              "SELECT player_id, password_hash, failures, locked_until_ms FROM accounts WHERE user_name = $1", {user});
    if (r.Rows() == 0) return std::nullopt;
    return Account{r.Text(0, 0), r.Text(0, 1), static_cast<int>(r.Int(0, 2)), r.Int(0, 3)};
  }

  bool AddAccount(const std::string& user, const std::string& playerId, bool newPlayer,
                  const std::string& passwordHash) override {
    Lease c(*this);
    Transaction t(*this, *c, "BEGIN");
    // With no column named, ON CONFLICT covers both unique keys: a user name already taken and a
    // player who already has an account both change no row and answer false, without a Conflict.
    const Result r = Query(*c, "add_account",
                           "INSERT INTO accounts(user_name, player_id, password_hash, failures, locked_until_ms) "
                           "VALUES ($1, $2, $3, 0, 0) ON CONFLICT DO NOTHING",
                           {user, playerId, passwordHash});
    if (r.Changed() != 1) return false;
    if (newPlayer) {
      // In the same transaction as the account, so neither is stored without the other. Sequence
      // numbers are not given back on a rollback, so automatic names may skip some.
      Query(*c, "add_player",
            "INSERT INTO players(player_id, display_name) VALUES ($1, 'User' || nextval('player_numbers'))",
            {playerId});
    }
    t.Commit();
    return true;
  }

  void FailLogin(const std::string& user, int lockAfter, std::int64_t lockedUntilMs) override {
    Lease c(*this);
    // Both CASEs read the row as it was before the update, so their order does not matter. With
    // lockAfter 5 and 4 failures stored, 4 + 1 reaches 5: the lock is set and the count returns to
    // 0, giving a full set of tries after the lock ends. Counting in SQL keeps simultaneous
    // failures from overwriting each other. An unknown user matches no row.
    Query(*c, "fail_login",
          "UPDATE accounts SET "
          "locked_until_ms = CASE WHEN failures + 1 >= $2 THEN $3 ELSE locked_until_ms END, "
          "failures = CASE WHEN failures + 1 >= $2 THEN 0 ELSE failures + 1 END WHERE user_name = $1",
          {user, std::to_string(lockAfter), std::to_string(lockedUntilMs)});
  }

  void ClearLoginFailures(const std::string& user) override {
    Lease c(*this);
    // The test for a non-zero count spares the usual login a row write. A lock already set is left
    // as it is.
    Query(*c, "clear_failures", "UPDATE accounts SET failures = 0 WHERE user_name = $1 AND failures <> 0", {user});
  }

  void AddEvents(const std::vector<Event>& events) override {
    Lease c(*this);
    // The events and their counts are stored together or not at all, so a batch that failed can be
    // sent again without counting twice.
    Transaction t(*this, *c, "BEGIN");
    // Starts and wins summed by level, so a level's row is written once per batch: three starts
    // and one win on level 7 become a single update adding 3 and 1.
    std::unordered_map<int, std::pair<std::int64_t, std::int64_t>> counts;
    for (const Event& e : events) {
      Query(*c, "add_event",
            "INSERT INTO events(player_id, name, params, level, client_ms, received_ms) "
            "VALUES ($1, $2, $3, $4, $5, $6)",
            {e.playerId, e.name, e.paramsJson, std::to_string(e.level), std::to_string(e.clientMs),
             std::to_string(e.receivedMs)});
      const auto [starts, wins] = FunnelCounts(e);
      if (starts + wins == 0) continue;
      counts[e.level].first += starts;
      counts[e.level].second += wins;
    }
    for (const auto& [level, count] : counts) {
      Query(*c, "count_funnel",
            "INSERT INTO level_funnel(level, starts, wins) VALUES ($1, $2, $3) ON CONFLICT(level) "
            "DO UPDATE SET starts = level_funnel.starts + excluded.starts, wins = level_funnel.wins + excluded.wins",
            {std::to_string(level), std::to_string(count.first), std::to_string(count.second)});
    }
    t.Commit();
  }

  std::vector<LevelFunnel> Funnel() override {
    Lease c(*this);
    const Result r = Query(*c, "funnel", "SELECT level, starts, wins FROM level_funnel ORDER BY level", {});
    std::vector<LevelFunnel> rows;
    rows.reserve(static_cast<std::size_t>(r.Rows()));
    for (int i = 0; i < r.Rows(); ++i) rows.push_back({static_cast<int>(r.Int(i, 0)), r.Int(i, 1), r.Int(i, 2)});
    return rows;
  }

 private:
  bool Connect(Connection& c, std::string& error) const {
    // Also the way back from a broken connection: the old one is freed first, and null is accepted
    // for a first connect.
    PQfinish(c.conn);
    // The new session knows none of the old statements; a name left here would make Query skip
    // preparing it and then fail to run it.
    c.prepared.clear();
    c.conn = PQconnectdb(url_.c_str());
    if (PQstatus(c.conn) != CONNECTION_OK) {
      // libpq's message names the host and the reason, never the password.
      error = std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(c.conn);
      // The failed handle stays in c.conn, and is freed by the next Connect or by the destructor.
      return false;
    }
    return true;
  }

  // A connection taken from the pool for one call (waiting while all are in use), given back
  // after; a broken one is connected again when next taken.
  class Lease {
   public:
    explicit Lease(PostgresStorage& s) : storage_(s) {
      std::unique_lock lock(s.poolMutex_);
      s.poolFree_.wait(lock, [&] { return !s.idle_.empty(); });
      c_ = std::move(s.idle_.back());
      s.idle_.pop_back();
      // Reconnecting can take long, so it is done outside the lock, where other threads can still
      // take and return connections.
      lock.unlock();
      // PQstatus reads what libpq last noted about the connection and costs no round trip.
      if (PQstatus(c_->conn) != CONNECTION_OK) {
        std::string error;
        if (!s.Connect(*c_, error)) {
          // A constructor that throws gets no destructor call, so the connection is returned by
          // hand; otherwise each failed reconnect would shrink the pool until callers waited
          // forever.
          Give();
          throw StorageError(error);
        }
      }
    }
    ~Lease() { Give(); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection& operator*() { return *c_; }
    Connection* operator->() { return c_.get(); }

   private:
    void Give() {
      if (!c_) return;
      {
        const std::lock_guard lock(storage_.poolMutex_);
        storage_.idle_.push_back(std::move(c_));
      }
      // One connection came back, so one waiter is woken, after the mutex is free so that it need
      // not block on it at once.
      storage_.poolFree_.notify_one();
    }
    PostgresStorage& storage_;
    std::unique_ptr<Connection> c_;
  };

  // BEGIN ... COMMIT on a leased connection; rolled back when left without Commit (an early
  // answer or a failed statement).
  class Transaction {
   public:
    Transaction(PostgresStorage& s, Connection& c, const char* begin) : storage_(s), c_(c) { s.Simple(c, begin); }
    // The methods declare their Transaction after the Lease, so it is destroyed first and the
    // rollback is done before another thread can take the connection.
    ~Transaction() {
      // The result is dropped unchecked, since a destructor that runs while an exception is in
      // flight must not throw another.
      if (!done_) PQclear(PQexec(c_.conn, "ROLLBACK"));
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
      // Set before the call, so that a COMMIT that throws is not followed by a ROLLBACK.
      done_ = true;
      storage_.Simple(c_, "COMMIT");
    }

   private:
    PostgresStorage& storage_;
    Connection& c_;
    bool done_ = false;
  };

  // For commands that return no rows: a SELECT would end with another status and be taken for a
  // failure.
  void Simple(Connection& c, const char* sql) {
    const Result r(PQexec(c.conn, sql));
    if (PQresultStatus(r.Get()) != PGRES_COMMAND_OK) Fail(c, sql);
  }

  // The database's own message goes to the server's log; the exception carries just the
  // statement's name or text.
  [[noreturn]] static void Fail(Connection& c, const std::string& what) {
    const std::string message = PQerrorMessage(c.conn);
    std::cerr << "cryptwake-server: PostgreSQL refused " << what << ": " << message;
    throw StorageError("the database refused " + what);
  }

  // Runs a named statement with text parameters, preparing it on this connection the first time.
  // A unique-key violation is thrown as Conflict, any other failure as StorageError.
  static Result Query(Connection& c, const char* name, const char* sql, const std::vector<std::string>& params) {
    // The name alone decides whether to prepare, so one name must always go with the same SQL: a
    // different text under a known name would be ignored. SetName and AddVideo share "lock_player"
    // on that condition.
    if (!c.prepared.contains(name)) {
      const Result prepared(PQprepare(c.conn, name, sql, static_cast<int>(params.size()), nullptr));
      if (PQresultStatus(prepared.Get()) != PGRES_COMMAND_OK) Fail(c, name);
      c.prepared.insert(name);
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    // These pointers borrow from params, which outlives the call. Each value ends at its first
    // zero byte, as text parameters have no length of their own.
    for (const std::string& p : params) values.push_back(p.c_str());
    Result r(PQexecPrepared(c.conn, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(r.Get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
    // Null when the failure did not come from the server, such as a lost connection, so it is
    // tested before the comparison.
    const char* state = PQresultErrorField(r.Get(), PG_DIAG_SQLSTATE);
    if (state != nullptr && std::string_view(state) == "23505") throw Conflict{};
    Fail(c, name);
  }

  static std::int64_t CountSince(Connection& c, const char* name, const char* sql, const std::string& playerId,
                                 std::int64_t sinceMs) {
    const Result r = Query(c, name, sql, {playerId, std::to_string(sinceMs)});
    return r.Rows() == 0 ? 0 : r.Int(0, 0);
  }

  std::string url_;
  int size_;
  std::mutex poolMutex_;
  std::condition_variable poolFree_;
  // Used as a stack: the connection returned last is taken first, and is the likeliest to have its
  // statements prepared. A leased connection is not in it.
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace

// Returns null with the reason in error when a connection or the tables cannot be made. On success
// the whole pool is connected and the tables exist.
std::unique_ptr<Storage> OpenPostgresStorage(const std::string& url, std::string& error, int connections) {
  auto storage = std::make_unique<PostgresStorage>(url, connections);
  if (!storage->Open(error)) return nullptr;
  return storage;
}

}  // namespace cw::server
