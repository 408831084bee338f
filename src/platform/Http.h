#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace cw {

// One call to the game server. `path` is relative to the server's address ("/v1/time").
struct HttpRequest {
  std::string method = "GET";
  std::string path;
  std::string body;           // JSON, sent with its content type when not empty
  std::string authorization;  // the whole header value ("Bearer ..."), or empty
  std::string ifNoneMatch;
  std::chrono::milliseconds timeout{5000};
};

// What came back. `status` 0: no answer at all (refused, timed out, cut off); `error` says why.
struct HttpResponse {
  int status = 0;
  std::string body;
  std::string etag;
  std::string error;
  bool Ok() const { return status >= 200 && status < 300; }
};

using HttpCallback = std::function<void(const HttpResponse&)>;

// The HTTP client the online services talk through. Requests go out in the background; their
// answers wait in a queue until Drain, which the engine calls once per tick on the main thread, so
// every callback (and every rule it touches) runs there.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual void Send(HttpRequest request, HttpCallback done) = 0;
  // Runs the callbacks of the answers that have arrived. Main thread only.
  virtual void Drain() = 0;
};

// A client whose answers the test gives by hand: requests wait until answered (or forever).
class FakeHttpClient final : public HttpClient {
 public:
  struct Pending {
    HttpRequest request;
    HttpCallback done;
  };
  void Send(HttpRequest request, HttpCallback done) override {
    sent_.push_back(request);
    pending_.push_back({std::move(request), std::move(done)});
  }
  void Drain() override {
    std::vector<std::pair<HttpCallback, HttpResponse>> due;
    due.swap(answered_);
    for (auto& [done, response] : due) done(response);
  }

  // Every request ever sent, in order.
  const std::vector<HttpRequest>& Sent() const { return sent_; }
  std::size_t PendingCount() const { return pending_.size(); }
  const HttpRequest* FindPending(const std::string& path) const {
    for (const Pending& p : pending_) {
      if (p.request.path.rfind(path, 0) == 0) return &p.request;
    }
    return nullptr;
  }
  // Answers the oldest pending request whose path starts with `path`; its callback runs at the next Drain.
  bool Answer(const std::string& path, HttpResponse response) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (it->request.path.rfind(path, 0) != 0) continue;
      answered_.emplace_back(std::move(it->done), std::move(response));
      pending_.erase(it);
      return true;
    }
    return false;
  }
  // Every pending request fails as if the server were down.
  void FailAll(const std::string& error = "connection refused") {
    while (!pending_.empty()) Answer(pending_.front().request.path, HttpResponse{0, "", "", error});
  }

 private:
  std::vector<HttpRequest> sent_;
  std::deque<Pending> pending_;
  std::vector<std::pair<HttpCallback, HttpResponse>> answered_;
};

}  // namespace cw
