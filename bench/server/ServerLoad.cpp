// Load on the game server over loopback, on SQLite and on PostgreSQL side by side: device logins and
// verified score submissions on one server thread, around-me reads on four, with a million players
// on the board. Every phase is bounded in time and count; each prints its rate, p50 and p99, and the
// figures are medians over the rounds.
// clang-format off
#include <utility>  // first: Boost 1.74's Asio uses std::exchange without including it
// clang-format on
#include <libpq-fe.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/Args.h"
#include "core/GameConfig.h"
#include "core/RunRecord.h"
#include "sim/Bot.h"
#include "sim/RunSession.h"
#include "sim/Simulator.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the server
// gets the same environment as the bench.
extern char** environ;

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Measure spells this name again, percent-encoded, in its around-me target, so the two must change
// together. It is also pasted into SQL between single quotes and must not contain one.
const char* const kBoard = "Easy Mode Leaderboard";

// One keep-alive connection, used by one thread.
class Client {
 public:
  explicit Client(std::string port) : port_(std::move(port)), stream_(io_) {}

  // Returns the HTTP status, or 0 when no response came. The connection is opened on first use and
  // kept for later calls. A failed connect gives up at once, while a failed write or read gets one
  // more try. The answer is filled for any status, so callers check the status first.
  int Send(http::verb verb, const std::string& target, const std::string& body, const std::string& session,
           std::string* answer = nullptr) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      beast::error_code ec;
      if (!open_) {
        boost::asio::ip::tcp::resolver resolver(io_);
        stream_.connect(resolver.resolve("127.0.0.1", port_), ec);
        if (ec) return 0;
        open_ = true;
      }
      // 11 means HTTP/1.1, where a connection stays open by default; that is what lets the next
      // call reuse it.
      http::request<http::string_body> request(verb, target, 11);
      request.set(http::field::host, "127.0.0.1");
      if (!session.empty()) request.set(http::field::authorization, "Bearer " + session);
      request.body() = body;
      // Sets Content-Length from the body, so it has to come after the body is assigned.
      request.prepare_payload();
      http::write(stream_, request, ec);
      http::response<http::string_body> response;
      if (!ec) http::read(stream_, buffer_, response, ec);
      if (ec) {
        stream_.socket().close(ec);
        open_ = false;
        continue;  // the server closed a quiet connection: once more on a new one
      }
      if (answer != nullptr) *answer = std::move(response.body());
      return static_cast<int>(response.result_int());
    }
    return 0;
  }

 private:
  std::string port_;
  // stream_ is built on this context, so the context must be declared before it: members are
  // constructed in order of declaration and destroyed in reverse.
  boost::asio::io_context io_;
  beast::tcp_stream stream_;
  // A read may take in bytes past the end of one response. They stay here for the next read, which
  // is why the buffer lives as long as the client and not just for one call.
  beast::flat_buffer buffer_;
  bool open_ = false;
};

// One phase's results. Failed requests count in the rate and the latencies too, and fields stay 0
// when nothing was measured.
struct Figures {
  double perSecond = 0;
  double perServerCore = 0;  // requests per CPU second the server process spent on them
  double p50Ms = 0;
  double p99Ms = 0;
  std::size_t failed = 0;
  // Wall seconds of the phase, which DriveServer needs to turn the rate back into a number of
  // requests. Median leaves it at 0.
  double elapsed = 0;
};

// `connections` threads call `one(thread, i, client)` for request i until `count` requests or
// `seconds` have gone, whichever comes first.
template <typename One>
Figures Drive(const std::string& port, int connections, std::size_t count, double seconds, One one) {
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> failed{0};
  std::mutex mutex;
  std::vector<double> latencies;
  const auto start = Clock::now();
  const auto until = start + std::chrono::duration<double>(seconds);
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(connections));
  for (int t = 0; t < connections; ++t) {
    threads.emplace_back([&, t] {
      Client client(port);
      std::vector<double> mine;
      // The deadline is checked before a request starts, and one already under way is finished, so
      // a phase can last a little longer than asked. An index drawn after the deadline is dropped.
      for (std::size_t i = next++; i < count && Clock::now() < until; i = next++) {
        const auto begun = Clock::now();
        if (!one(t, i, client)) ++failed;
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begun).count());
      }
      // Latencies are gathered per thread and merged once at the end, so threads do not wait for
      // this lock between requests.
      const std::lock_guard lock(mutex);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    });
  }
  for (std::thread& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  Figures f;
  f.failed = failed;
  // Happens when count is 0, for instance when no run was won; the percentile lookups below need
  // at least one entry.
  if (latencies.empty()) return f;
  std::sort(latencies.begin(), latencies.end());
  f.perSecond = static_cast<double>(latencies.size()) / elapsed;
  f.elapsed = elapsed;
  // Of 200 sorted latencies, p50 is the one at index 100 and p99 the one at index 198; with a
  // single latency both are index 0.
  f.p50Ms = latencies[latencies.size() / 2];
  f.p99Ms = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
  return f;
}

// Takes the median of each field on its own, so one result can mix figures from different rounds.
// With an even number of rounds it picks the upper of the middle two. It needs at least one round,
// and failures are summed instead, so that none is hidden.
Figures Median(std::vector<Figures> rounds) {
  const auto pick = [&](auto field) {
    std::vector<double> v;
    v.reserve(rounds.size());
    for (const Figures& f : rounds) v.push_back(f.*field);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  Figures m;
  m.perSecond = pick(&Figures::perSecond);
  m.perServerCore = pick(&Figures::perServerCore);
  m.p50Ms = pick(&Figures::p50Ms);
  m.p99Ms = pick(&Figures::p99Ms);
  for (const Figures& f : rounds) m.failed += f.failed;
  return m;
}

// The server program on a free loopback port, stopped when this goes.
class Server {
 public:
  // Starts the program with its standard output on a pipe and waits for the first line, which
  // tells the port. On return the port is either known or empty, and empty is how the caller
  // learns that the start failed.
  Server(const std::string& program, const std::string& db, int threads) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Port 0 lets the system choose a free port, which is why it has to be read back from the
    // server's output.
    std::vector<std::string> words = {program,   "--listen",  "127.0.0.1:0",           "--db",
                                      db,        "--threads", std::to_string(threads), "--rate-limit",
                                      "10000000"};
    // These pointers lead into words, which must stay unchanged until posix_spawn returns. The
    // closing null marks the end of the list.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end. Otherwise a server that dies without printing would
    // leave fgets waiting, as the pipe would never reach its end.
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[256] = {};
    if (fgets(line, sizeof line, lines) != nullptr) {
      const std::string said = line;
      if (said.rfind("listening on 127.0.0.1:", 0) == 0) {
        port_ = said.substr(said.rfind(':') + 1);
        port_.erase(port_.find_last_not_of("\r\n") + 1);
      }
    }
    fclose(lines);
  }
  ~Server() {
    // Without a child there is nothing to stop, and kill with -1 would signal every process this
    // user may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Waits until the process is gone, so the next Server on the same store does not overlap with
    // this one.
    waitpid(pid_, nullptr, 0);
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  const std::string& Port() const { return port_; }
  // The CPU time the server has used so far, user and system, in seconds.
  double CpuSeconds() const {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid_) + "/stat").c_str(), "r");
    if (f == nullptr) return 0;
    char text[1024] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    const std::string stat(text, n);
    // Fields after the command's closing parenthesis: state is the 3rd, utime the 14th, stime the 15th.
    std::size_t at = stat.rfind(')') + 2;
    // Starts at the state letter, field 3, and steps past eleven spaces to reach field 14.
    for (int field = 3; field < 14 && at != std::string::npos; ++field) at = stat.find(' ', at) + 1;
    char* end = nullptr;
    // The first call leaves end just behind utime, and the second skips the space there and reads
    // stime. Both are in clock ticks: at 100 ticks a second, 250 and 50 make 3 seconds.
    const double user = std::strtod(stat.c_str() + at, &end);
    const double system = std::strtod(end, nullptr);
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

 private:
  pid_t pid_ = -1;
  std::string port_;
};

// Drive, with the server's CPU time over it.
template <typename One>
Figures DriveServer(const Server& server, int connections, std::size_t count, double seconds, One one) {
  const double before = server.CpuSeconds();
  Figures f = Drive(server.Port(), connections, count, seconds, one);
  const double used = server.CpuSeconds() - before;
  // Rate times elapsed gives back the number of requests: 1,000 a second for 3 seconds is 3,000,
  // and over 1.5 CPU seconds that makes 2,000. CPU time is counted in whole ticks, so a very short
  // phase can show none and the figure stays 0.
  if (used > 0) f.perServerCore = f.perSecond * f.elapsed / used;
  return f;
}

// Runs SQL on the store straight (the server made the tables); false with the reason.
bool Exec(const std::string& db, const std::string& sql, std::string& error) {
  // The "sqlite:" prefix, 7 characters, chooses the engine, and the rest is the file path. Other
  // strings go to libpq unchanged as connection strings.
  if (db.rfind("sqlite:", 0) == 0) {
    sqlite3* s = nullptr;
    if (sqlite3_open(db.substr(7).c_str(), &s) != SQLITE_OK) {
      error = "cannot open " + db;
      // SQLite usually hands out a handle even when opening fails, and it has to be closed as
      // well; closing null does nothing.
      sqlite3_close(s);
      return false;
    }
    // The server has the same file open, so a lock is waited for up to 10 seconds instead of
    // failing at once.
    sqlite3_busy_timeout(s, 10000);
    char* message = nullptr;
    const bool ok = sqlite3_exec(s, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok) error = message != nullptr ? message : "failed";
    sqlite3_free(message);
    sqlite3_close(s);
    return ok;
  }
  PGconn* c = PQconnectdb(db.c_str());
  // Only the last statement's result comes back, and an error stops the ones after it. The check
  // below accepts statements without rows, so SQL ending in a SELECT would count as failed.
  PGresult* r = PQexec(c, sql.c_str());
  const bool ok = PQstatus(c) == CONNECTION_OK && PQresultStatus(r) == PGRES_COMMAND_OK;
  if (!ok) error = PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
  return ok;
}

// `players` players with scores on the board, made in the store in one statement each.
std::string SeedSql(const std::string& db, std::size_t players) {
  const std::string n = std::to_string(players);
  if (db.rfind("sqlite:", 0) == 0) {
    // Counts from 1 up to the number of players. A WITH clause belongs to a single statement, so
    // it is repeated in front of both inserts.
    const std::string series = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") ";
    // Both inserts derive the id from the same number, so each score belongs to a player just
    // made: 7 gives seed000000000007. Scores fall between 0 and 999999.
    return "BEGIN;" + series +
           "INSERT INTO players(player_id, display_name) SELECT printf('seed%012d', i), 'Seeded' || i FROM n;" +
           series + "INSERT INTO scores(board, player_id, value) SELECT '" + kBoard +
           "', printf('seed%012d', i), abs(random()) % 1000000 FROM n; COMMIT;";
  }
  const std::string series = " FROM generate_series(1, " + n + ") i;";
  // Makes the same ids as the SQLite branch. There is no BEGIN here, because libpq sends both
  // inserts in one call and PostgreSQL runs them as one transaction. The scores table has an extra
  // xid column on this side.
  return "INSERT INTO players(player_id, display_name) SELECT 'seed' || lpad(i::text, 12, '0'), 'Seeded' || i" +
         series + "INSERT INTO scores(board, player_id, value, xid) SELECT '" + kBoard +
         "', 'seed' || lpad(i::text, 12, '0'), (random() * 1000000)::bigint, pg_current_xact_id()" + series;
}

// Scores for the bench's own players, so that their around-me rows are somewhere in the million.
std::string ScoreSql(const std::string& db, const std::vector<std::string>& ids) {
  const bool lite = db.rfind("sqlite:", 0) == 0;
  // One transaction for all rows spares a commit per row. With no ids the text is just BEGIN and
  // COMMIT, which is still valid.
  std::string sql = "BEGIN;";
  for (const std::string& id : ids) {  // ids the server made: hex digits only
    sql += std::string("INSERT INTO scores(board, player_id, value") + (lite ? "" : ", xid") + ") VALUES ('" + kBoard +
           "', '" + id + "', " +
           (lite ? "abs(random()) % 1000000)" : "(random() * 1000000)::bigint, pg_current_xact_id())") +
           " ON CONFLICT DO NOTHING;";
  }
  return sql + "COMMIT;";
}

std::string Hex(std::uint64_t a, std::uint64_t b) {
  // Two 16-digit halves and the closing null make 33. Zero padding keeps the length fixed, so
  // different pairs cannot give the same text.
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return text;
}

// What one score submission needs. The session is the one that started the run, and the score is
// posted with it.
struct Won {
  std::string session;
  std::string runId;
  std::string replay;
};

// Runs the server seeded, played to a win by the expert bot on this machine's other cores.
std::vector<Won> PlayRuns(const std::string& port, const cw::GameConfig& game, const std::vector<std::string>& sessions,
                          std::size_t count) {
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(game.runDataHash));
  // The local game below has to be set up like this request, hence levels[0], Warrior and the same
  // version and data hash in its header.
  const json run = {{"levelId", 1},           {"mode", "Easy"},        {"hero", "Warrior"},
                    {"items", json::array()}, {"version", CW_VERSION}, {"dataHash", hash}};
  std::vector<Won> won;
  std::mutex mutex;
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  threads.reserve(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      Client client(port);
      // Not every run is won, so up to twice the wanted number are started. The result can still
      // be short of count. It can also exceed it by up to seven, since all eight threads may pass
      // the check below when one win is missing.
      for (std::size_t i = next++; i < count * 2; i = next++) {
        {
          const std::lock_guard lock(mutex);
          if (won.size() >= count) return;
        }
        // Runs share the sessions in turn, so there must be at least one.
        const std::string& session = sessions[i % sessions.size()];
        std::string answer;
        if (client.Send(http::verb::post, "/v1/runs", run.dump(), session, &answer) != 200) continue;
        const json started = json::parse(answer, nullptr, false);
        cw::ReplayHeader header;
        header.seed = std::stoull(started["seed"].get<std::string>());
        header.level = game.levels[0];
        header.hero = cw::PlayerClass::Warrior;
        header.keys = cw::FinishedTutorialKeys();
        header.version = CW_VERSION;
        header.dataHash = game.runDataHash;
        cw::Replay replay;
        if (cw::PlayWithBot(game, header, &replay, cw::BotKind::Expert).outcome != "win") continue;
        const std::lock_guard lock(mutex);
        won.push_back({session, started["runId"], cw::WriteReplay(replay)});
      }
    });
  }
  for (std::thread& t : threads) t.join();
  return won;
}

struct Report {
  Figures logins;
  Figures around;
  Figures scores;
  std::size_t scored = 0;
};

// Runs three phases, each on a new server process over the same store. The order matters: the
// first server must be up before the seeding, and the logins yield the sessions that the later
// phases send. The braces end one server before the next starts.
Report Measure(const std::string& program, const std::string& db, const cw::GameConfig& game, std::size_t players,
               int rounds, double seconds, int connections) {
  Report report;
  const std::string target = "/v1/leaderboards/Easy%20Mode%20Leaderboard/around-me?max=20";
  std::vector<std::string> sessions;
  std::vector<std::string> ids;
  std::mt19937_64 random(std::random_device{}());
  {
    Server server(program, db, 1);
    if (server.Port().empty()) {
      std::cerr << "server-load: the server did not start on " << db << "\n";
      std::exit(3);
    }
    std::string error;
    const auto seedStart = Clock::now();
    if (!Exec(db, SeedSql(db, players), error)) {
      std::cerr << "server-load: cannot seed " << db << ": " << error << "\n";
      std::exit(3);
    }
    // Measured as a database in its steady state, not one whose autovacuum is still taking in a million
    // fresh rows (VACUUM cannot share the seeding's transaction).
    if (db.rfind("sqlite:", 0) != 0 && !Exec(db, "VACUUM ANALYZE;", error)) {
      std::cerr << "server-load: cannot vacuum " << db << ": " << error << "\n";
      std::exit(3);
    }
    std::cerr << "  " << players << " players seeded in "
              << std::chrono::duration<double>(Clock::now() - seedStart).count() << " s\n";
    // New installs, each its own player: what a launch day looks like.
    std::vector<Figures> logins;
    logins.reserve(static_cast<std::size_t>(rounds));
    for (int r = 0; r < rounds; ++r) {
      // A new salt per round makes request i of the second round another install, not a repeat
      // login of the first round's.
      const std::uint64_t salt = random();
      std::mutex mutex;
      logins.push_back(DriveServer(server, connections, 400'000, seconds, [&](int, std::size_t i, Client& client) {
        const json body = {{"installId", "bench-" + Hex(salt, i)}, {"installSecret", Hex(salt, i) + Hex(i, salt)}};
        std::string answer;
        if (client.Send(http::verb::post, "/v1/auth/device", body.dump(), "", &answer) != 200) return false;
        // Only the first 2,000 requests of a round pay for parsing and the lock; three rounds give
        // at most 6,000 sessions. Both lists grow under the same lock.
        if (i < 2000) {
          const json j = json::parse(answer);
          const std::lock_guard lock(mutex);
          sessions.push_back(j["session"]);
          ids.push_back(j["playerId"]);
        }
        return true;
      }));
    }
    report.logins = Median(logins);
    // These rows go straight into the store, past the running server. The next phase starts a
    // fresh process, which has to get them from there.
    if (!Exec(db, ScoreSql(db, ids), error)) {
      std::cerr << "server-load: cannot score the bench's players on " << db << ": " << error << "\n";
      std::exit(3);
    }
  }
  {
    Server server(program, db, 4);
    Client warm(server.Port());
    const auto loadStart = Clock::now();
    // Sent before the timed rounds, so that none of their requests carries the cost of loading. It
    // needs at least one successful login from the phase before.
    warm.Send(http::verb::get, target, "", sessions.front());  // loads the million into the rank index
    std::cerr << "  rank index of " << players << " loaded in "
              << std::chrono::duration<double>(Clock::now() - loadStart).count() << " s\n";
    std::vector<Figures> around;
    around.reserve(static_cast<std::size_t>(rounds));
    for (int r = 0; r < rounds; ++r) {
      around.push_back(DriveServer(server, connections, 2'000'000, seconds, [&](int t, std::size_t i, Client& client) {
        // The large prime step scatters neighbouring requests over the players. With 6,000
        // sessions, thread 0 takes session 0 for request 0, 1919 for request 1 and 3838 for
        // request 2.
        return client.Send(http::verb::get, target, "",
                           sessions[(i * 7919 + static_cast<std::size_t>(t)) % sessions.size()]) == 200;
      }));
    }
    report.around = Median(around);
  }
  {
    Server server(program, db, 1);
    Client(server.Port()).Send(http::verb::get, target, "", sessions.front());  // the rank index, loaded
    std::vector<Figures> scores;
    scores.reserve(static_cast<std::size_t>(rounds));
    for (int r = 0; r < rounds; ++r) {
      // Played before the clock starts, so bot time is not in the figures. Every round gets new
      // runs, and each is submitted at most once because Drive never repeats an index.
      const std::vector<Won> won = PlayRuns(server.Port(), game, sessions, 1500);
      report.scored += won.size();
      scores.push_back(
          DriveServer(server, connections, won.size(), seconds * 4, [&](int, std::size_t i, Client& client) {
            const json body = {{"runId", won[i].runId}, {"replay", won[i].replay}};
            return client.Send(http::verb::post, "/v1/scores", body.dump(), won[i].session) == 200;
          }));
    }
    report.scores = Median(scores);
  }
  return report;
}

// Prints SQLite's figures, then PostgreSQL's, then the second rate divided by the first: 2,000 and
// 3,000 a second give 1.50. If the first rate is 0 the ratio is printed as 0.00.
void Print(const char* what, const Figures& a, const Figures& b) {
  std::printf("%-34s %8.0f /s %8.0f %6.2f %6.2f ms  %8.0f /s %8.0f %6.2f %6.2f ms  %5.2f\n", what, a.perSecond,
              a.perServerCore, a.p50Ms, a.p99Ms, b.perSecond, b.perServerCore, b.p50Ms, b.p99Ms,
              a.perSecond > 0 ? b.perSecond / a.perSecond : 0.0);
  if (a.failed + b.failed > 0) std::printf("%-34s %zu and %zu requests failed\n", "", a.failed, b.failed);
}

}  // namespace

int main(int argc, char** argv) {
  cw::Args args(argc, argv, 1, "server-load",
                {{"server"}, {"sqlite"}, {"postgres"}, {"players"}, {"rounds"}, {"seconds"}, {"connections"}});
  const std::string program = args.Text("server").value_or("");
  const std::string sqlite = args.Text("sqlite").value_or("");
  const std::string postgres = args.Text("postgres").value_or("");
  const auto players = static_cast<std::size_t>(args.Integer("players", 1, 10'000'000).value_or(1'000'000));
  const int rounds = static_cast<int>(args.Integer("rounds", 1, 9).value_or(3));
  const double seconds = static_cast<double>(args.Integer("seconds", 1, 60).value_or(3));
  const int connections = static_cast<int>(args.Integer("connections", 1, 256).value_or(32));
  if (!args.Check() || program.empty() || sqlite.empty() || postgres.empty()) {
    std::cerr << "usage: server-load --server PROGRAM --sqlite FRESH_FILE --postgres URL_OF_AN_EMPTY_DATABASE\n"
                 "                   [--players N] [--rounds N] [--seconds N] [--connections N]\n";
    // Exit code 2 means wrong usage; 3, here and in Measure, means that the setup failed.
    return 2;
  }
  const auto game = cw::LoadGameConfig(cw::DefaultDataDir());
  if (!game.config) {
    std::cerr << "server-load: " << game.error << "\n";
    return 3;
  }
  // An old file would already hold the seeded ids. Removing a file that does not exist is no
  // error. The PostgreSQL database is not cleared here, so it must be empty when given.
  std::filesystem::remove(sqlite);
  std::cerr << "SQLite:\n";
  // The two stores are measured one after the other, so their servers do not compete for the
  // machine.
  const Report a = Measure(program, "sqlite:" + sqlite, *game.config, players, rounds, seconds, connections);
  std::cerr << "PostgreSQL:\n";
  const Report b = Measure(program, postgres, *game.config, players, rounds, seconds, connections);
  std::printf("%zu players on the board, %d connections, medians of %d rounds of %.0f s\n", players, connections,
              rounds, seconds);
  std::printf("%-34s %-37s %-37s %s\n", "", "SQLite: rate, per core, p50, p99", "PostgreSQL: rate, per core, p50, p99",
              "PG/SQLite");
  std::printf("%-34s (per core: requests per CPU second of the server process; PostgreSQL's own not counted)\n", "");
  Print("device logins, 1 server thread", a.logins, b.logins);
  Print("around-me (20 rows), 4 threads", a.around, b.around);
  Print("verified scores, 1 server thread", a.scores, b.scores);
  return 0;
}
