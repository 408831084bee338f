#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Http.h"

namespace cw {

// The HTTP client on libcurl: one worker thread runs every transfer (several at once, over kept
// connections); the answers wait for Drain on the main thread. Destroying it aborts what is in
// flight without waiting for the time-outs.
class CurlHttpClient final : public HttpClient {
 public:
  // `baseUrl` is the server's address without a trailing slash ("http://127.0.0.1:8787").
  explicit CurlHttpClient(std::string baseUrl);
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  void Send(HttpRequest request, HttpCallback done) override;
  void Drain() override;

  const std::string& BaseUrl() const { return baseUrl_; }
  // Waits until every request sent so far has its answer waiting for Drain, or `limit` has passed;
  // false then. For tests and tools that step the game as fast as it runs.
  bool WaitForAnswers(std::chrono::milliseconds limit);

 private:
  struct Job {
    HttpRequest request;
    HttpCallback done;
  };
  struct Transfer;
  void Work();

  std::string baseUrl_;
  std::mutex mutex_;
  std::condition_variable answeredSignal_;
  std::size_t unanswered_ = 0;  // sent and not yet answered
  std::vector<Job> incoming_;
  std::vector<std::pair<HttpCallback, HttpResponse>> answered_;
  std::atomic<bool> stopping_{false};
  void* multi_ = nullptr;  // CURLM*, used by the worker (and its wake-up by anyone)
  std::thread worker_;
};

}  // namespace cw
