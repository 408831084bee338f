#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace cw::server {

// The stores the server tests run against: each test on each back end.
enum class Backend { Sqlite, Postgres };

inline void PrintTo(Backend backend, std::ostream* os) {
  *os << (backend == Backend::Sqlite ? "SQLite" : "PostgreSQL");
}

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// The cluster the test run started (tests/server/postgres.sh, a ctest fixture), or "" when these
// tests run without it.
inline std::string PostgresUrl() {
  const char* file = std::getenv("CW_TEST_POSTGRES_URL_FILE");
  if (file == nullptr) return "";
  std::ifstream in(file);
  std::string url;
  std::getline(in, url);
  return url;
}

// A store of its own for one test: an SQLite file in `dir`, or a fresh database on the shared
// cluster, dropped after.
class TestStore {
 public:
  TestStore(Backend backend, const std::filesystem::path& dir) {
    if (backend == Backend::Sqlite) {
      url_ = "sqlite:" + (dir / "server.db").string();
      return;
    }
    admin_ = PostgresUrl();
    if (admin_.empty()) return;
    static std::atomic<int> made{0};
    name_ = "cw_test_" + std::to_string(getpid()) + "_" + std::to_string(made++);
    if (!Exec("DROP DATABASE IF EXISTS " + name_) || !Exec("CREATE DATABASE " + name_)) return;
    url_ = admin_.substr(0, admin_.rfind('/') + 1) + name_;
  }
  ~TestStore() {
    if (!name_.empty()) Exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  }
  TestStore(const TestStore&) = delete;
  TestStore& operator=(const TestStore&) = delete;

  // The --db value; empty when PostgreSQL is not there (the test then skips, saying why).
  const std::string& Url() const { return url_; }
  // Ends every connection to the test's database, as a restart of PostgreSQL would.
  void DropConnections() const {
    Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name_ +
         "' AND pid <> pg_backend_pid()");
  }
  static constexpr const char* kMissing =
      "no PostgreSQL for this run: ctest starts one (CW_TEST_POSTGRES_URL_FILE names its URL's file)";

 private:
  bool Exec(const std::string& sql) const {
    PGconn* c = PQconnectdb(admin_.c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
      PGresult* r = PQexec(c, sql.c_str());
      ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
      if (!ok) ADD_FAILURE() << sql << ": " << PQerrorMessage(c);
      PQclear(r);
    } else {
      ADD_FAILURE() << "cannot reach the test cluster: " << PQerrorMessage(c);
    }
    PQfinish(c);
    return ok;
  }

  std::string admin_;
  std::string name_;
  std::string url_;
};

}  // namespace cw::server
