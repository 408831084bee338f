/*
 * Starts the online server: reads the options, prepares libsodium and the storage, loads the
 * game's rules, then listens and serves until Run returns. Each step that fails prints its reason
 * and ends the program before the address is opened. The storage and the rules are created before
 * the Api and the HttpServer that work on them, and so are destroyed after them; keep that order.
 */
#include <malloc.h>
#include <sodium.h>

#include <fstream>
#include <iostream>
#include <string>

#include "app/Args.h"
#include "server/Api.h"
#include "server/HttpServer.h"
#include "server/Storage.h"

namespace {

// Returned for bad options or an unusable admin token file; the other code is for a start that
// fails later.
constexpr int kExitUsage = 2;
constexpr int kExitCannotServe = 3;

std::string Usage() {
  return "cryptwake-server --listen HOST:PORT --db sqlite:PATH|postgresql://USER@HOST:PORT/DB\n"
         "                 [--admin-token-file FILE] [--threads N] [--rate-limit N]\n"
         "  serves the game's online endpoints under /v1 over HTTP on HOST:PORT (port 0: a free one) and prints\n"
         "  \"listening on HOST:PORT\" once it does; the admin token (the file's first line) opens /v1/admin/*\n"
         "  and the operator's page /admin. SQLite is for one process; any number of processes may share one\n"
         "  PostgreSQL database (N connections each). --rate-limit sets the requests a second each address and\n"
         "  each player may send (50 and 20 by default). TLS is left to a reverse proxy in front of it.\n";
}

}  // namespace

int main(int argc, char** argv) {
  // Help is looked for before the options are parsed, so it is printed even beside wrong or
  // missing ones.
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      std::cout << Usage();
      return 0;
    }
  }
  cw::Args args(argc, argv, 1, "cryptwake-server",
                {{"listen"}, {"db"}, {"admin-token-file"}, {"threads"}, {"rate-limit"}});
  const std::string listen = args.Text("listen").value_or("");
  const std::string db = args.Text("db").value_or("");
  // The same number sizes both the storage's connections and the HTTP server's threads.
  const long long threads = args.Integer("threads", 1, 256).value_or(4);
  const auto rateLimit = args.Integer("rate-limit", 1, 10'000'000);
  // The last colon splits host from port, so "[::1]:8787" gives "[::1]" and "8787". Without a
  // colon both parts stay empty and are refused below.
  const std::size_t colon = listen.rfind(':');
  const std::string host = colon == std::string::npos ? "" : listen.substr(0, colon);
  const std::string portText = colon == std::string::npos ? "" : listen.substr(colon + 1);
  char* end = nullptr;
  const long port = portText.empty() ? -1 : std::strtol(portText.c_str(), &end, 10);
  // strtol leaves end at the first character it did not read: "80x" stops at the x and is refused.
  // An empty port leaves end null, which is tested before it is dereferenced.
  if (!args.Check() || host.empty() || end == nullptr || *end != '\0' || port < 0 || port > 65535 || db.empty()) {
    std::cerr << "cryptwake-server: needs --listen HOST:PORT and --db sqlite:PATH or postgresql://...\n" << Usage();
    return kExitUsage;
  }
  // Keep freed memory for the next requests rather than handing the heap's top back to the kernel
  // and faulting it in again a moment later.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // Each time the heap grows it takes 16 MiB extra, so it grows less often.
  mallopt(M_TOP_PAD, 16 << 20);
  // Zero means started and 1 already started; only a negative result is a failure.
  if (sodium_init() < 0) {
    std::cerr << "cryptwake-server: libsodium cannot start\n";
    return kExitCannotServe;
  }
  cw::server::Api::Options options;
  // One option replaces both limits: 30 allows each address and each player 30 requests a second.
  if (rateLimit) {
    options.requestsPerSecond = static_cast<int>(*rateLimit);
    options.playerRequestsPerSecond = static_cast<int>(*rateLimit);
  }
  if (const auto file = args.Text("admin-token-file")) {
    std::ifstream in(*file);
    std::getline(in, options.adminToken);
    // A missing or empty file fails the read. A single line without a final newline is still
    // accepted.
    if (!in || options.adminToken.size() < 16) {
      std::cerr << "cryptwake-server: " << *file << " must hold an admin token of 16 characters or more\n";
      return kExitUsage;
    }
  }
  std::string error;
  auto storage = cw::server::OpenStorage(db, error, static_cast<int>(threads));
  if (!storage) {
    std::cerr << "cryptwake-server: " << error << "\n";
    return kExitCannotServe;
  }
  // The rules and data scores are verified with: the game's own.
  const auto game = cw::LoadGameConfig(cw::DefaultDataDir());
  if (!game.config) {
    std::cerr << "cryptwake-server: " << game.error << "\n";
    return kExitCannotServe;
  }
  cw::server::Api api(*storage, *game.config, options);
  cw::server::HttpServer server(api, static_cast<int>(threads));
  if (!server.Listen(host, static_cast<unsigned short>(port), error)) {
    std::cerr << "cryptwake-server: " << error << "\n";
    return kExitCannotServe;
  }
  // The address comes from the server, since port 0 lets the system choose one. endl flushes, so a
  // program reading the output through a pipe sees the line at once.
  std::cout << "listening on " << server.Address() << std::endl;
  server.Run();
  return 0;
}
