#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace cw::web {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  double timeoutSeconds = 10.0;
};

struct HttpResponse {
  int status = 0;  // 0: no answer (offline, refused, timed out, blocked by the browser); `error` says which
  std::string body;
  std::string error;
};

// Requests to the game's server. Answers are handed over on the main thread, from Poll(), never while a
// request is being sent, so a caller's state is never changed under it.
class HttpClient {
 public:
  using Done = std::function<void(const HttpResponse&)>;
  virtual ~HttpClient() = default;
  virtual void Send(HttpRequest request, Done done) = 0;
  // Hands the answers that came in since the last call to their callers.
  virtual void Poll() = 0;
};

// The browser's fetch (emscripten_fetch); the server must allow the page's origin (CORS).
class FetchHttpClient final : public HttpClient {
 public:
  FetchHttpClient() = default;
  ~FetchHttpClient() override;
  FetchHttpClient(const FetchHttpClient&) = delete;
  FetchHttpClient& operator=(const FetchHttpClient&) = delete;

  void Send(HttpRequest request, Done done) override;
  void Poll() override;
  // Requests sent and not yet handed over.
  std::size_t InFlight() const { return inFlight_; }

  struct Pending;  // one request while the browser has it

 private:
  friend void Finish(Pending* pending, HttpResponse response);
  std::vector<std::pair<Done, HttpResponse>> answered_;
  std::size_t inFlight_ = 0;
};

}  // namespace cw::web
