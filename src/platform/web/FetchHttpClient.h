#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Http.h"

namespace cw::web {

// The browser's fetch (emscripten_fetch); the server must allow the page's origin (CORS). The browser
// answers between frames; the answers wait for Drain, which the engine calls once per tick, as the
// desktop client's do.
class FetchHttpClient final : public HttpClient {
 public:
  // `baseUrl` is the server's address without a trailing slash ("http://127.0.0.1:8787").
  explicit FetchHttpClient(std::string baseUrl);
  ~FetchHttpClient() override;
  FetchHttpClient(const FetchHttpClient&) = delete;
  FetchHttpClient& operator=(const FetchHttpClient&) = delete;

  void Send(HttpRequest request, HttpCallback done) override;
  void Drain() override;

  const std::string& BaseUrl() const { return baseUrl_; }
  // Requests sent and not yet handed over.
  std::size_t InFlight() const { return inFlight_; }

  struct Pending;  // one request while the browser has it

 private:
  friend void Finish(Pending* pending, HttpResponse response);
  std::string baseUrl_;
  std::vector<std::pair<HttpCallback, HttpResponse>> answered_;
  std::size_t inFlight_ = 0;
};

}  // namespace cw::web
