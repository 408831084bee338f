/*
 * Chooses the storage backend by the prefix of its URL, and works out what one event adds to its
 * level's start and win counts.
 */
#include "server/Storage.h"

namespace cw::server {

std::pair<std::int64_t, std::int64_t> Storage::FunnelCounts(const Event& event) {
  if (event.level < 0) return {0, 0};
  return {event.name == "level_start" ? 1 : 0, event.name == "level_end" && event.win ? 1 : 0};
}

std::unique_ptr<Storage> OpenStorage(const std::string& url, std::string& error, int connections) {
  constexpr std::string_view kSqlite = "sqlite:";
  // SQLite is handed only the path after the prefix, PostgreSQL the whole URL.
  if (url.rfind(kSqlite, 0) == 0) return OpenSqliteStorage(url.substr(kSqlite.size()), error);
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
    return OpenPostgresStorage(url, error, connections);
  }
  error = "the database must be named sqlite:PATH or postgresql://..., got \"" + url + "\"";
  return nullptr;
}

}  // namespace cw::server
