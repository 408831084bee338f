#pragma once

#include <memory>
#include <string>

#include "server/Api.h"

namespace cw::server {

// The endpoints over HTTP/1.1 on Boost.Beast's asynchronous model: any number of keep-alive
// connections on a few threads (a pool of one thread per connection would make phones that keep
// theirs open wait). TLS is a reverse proxy's job in front of it.
class HttpServer {
 public:
  HttpServer(Api& api, int threads);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds HOST:PORT (port 0: a free one); false with the reason.
  bool Listen(const std::string& host, unsigned short port, std::string& error);
  // HOST:PORT as bound.
  std::string Address() const;
  // Serves until Stop, or until SIGINT or SIGTERM (taken by the server's own loop: a signal
  // handler may do next to nothing safely).
  void Run();
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace cw::server
