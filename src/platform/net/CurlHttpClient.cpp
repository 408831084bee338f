/*
 * Runs HTTP requests through libcurl's multi interface on one worker thread. Send queues a job and
 * wakes the worker, which builds an easy handle for it, drives the transfers together and moves
 * each finished callback and response to the answered list. Drain calls those callbacks on its
 * caller's thread. One mutex guards both queues and the unanswered count, while an atomic flag
 * tells the worker to stop.
 */
#include "platform/net/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

namespace cw {

namespace {

// curl_global_init is not thread-safe: done once, before any client starts its thread.
void InitCurlOnce() {
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)done;
}

// The largest answer taken: the server's own are a few kilobytes.
constexpr std::size_t kMaxAnswer = 1U << 20U;

}  // namespace

// One request in flight. libcurl holds raw pointers to it as callback data, so it lives behind a
// unique_ptr and keeps its address when the vector of running transfers grows or shifts.
struct CurlHttpClient::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  HttpCallback done;
  HttpResponse response;
  bool tooLarge = false;
  const std::atomic<bool>* stopping = nullptr;

  // Work takes the easy handle out of the multi handle before this runs; libcurl requires that
  // order.
  ~Transfer() {
    if (headers != nullptr) curl_slist_free_all(headers);
    if (easy != nullptr) curl_easy_cleanup(easy);
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::size_t n = size * count;
    // Tested before appending, so the body never passes the limit: with 1048000 bytes held, a
    // chunk of 576 still fits and one of 577 ends the transfer.
    if (t->response.body.size() + n > kMaxAnswer) {
      t->tooLarge = true;
      return 0;  // aborts the transfer
    }
    t->response.body.append(data, n);
    return n;
  }
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::size_t n = size * count;
    // libcurl passes one header line at a time, not zero-terminated, hence the explicit length.
    std::string line(data, n);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      // Header names ignore case, so "ETag" and "etag" must both match. The value keeps its
      // quotes, ready to be sent back as If-None-Match.
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      if (name == "etag") {
        std::string value = line.substr(colon + 1);
        const std::size_t first = value.find_first_not_of(" \t");
        const std::size_t last = value.find_last_not_of(" \t\r\n");
        t->response.etag = first == std::string::npos ? "" : value.substr(first, last - first + 1);
      }
    }
    return n;
  }
  static int OnProgress(void* self, curl_off_t /*dlTotal*/, curl_off_t /*dlNow*/, curl_off_t /*ulTotal*/,
                        curl_off_t /*ulNow*/) {
    // A nonzero result makes libcurl abort the transfer, which lets the destructor finish without
    // waiting for time-outs.
    return static_cast<Transfer*>(self)->stopping->load() ? 1 : 0;
  }
};

CurlHttpClient::CurlHttpClient(std::string baseUrl) : baseUrl_(std::move(baseUrl)) {
  while (!baseUrl_.empty() && baseUrl_.back() == '/') baseUrl_.pop_back();
  InitCurlOnce();
  multi_ = curl_multi_init();
  // Started last: Work reads multi_ and baseUrl_ without the lock, so both must be final before
  // the thread exists.
  worker_ = std::thread([this] { Work(); });
}

CurlHttpClient::~CurlHttpClient() {
  // The flag goes up before the wake-up, so the woken worker sees it. The join must come before
  // the cleanup because the worker uses the multi handle until it returns. Callbacks not yet
  // drained are dropped uncalled.
  stopping_ = true;
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  worker_.join();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void CurlHttpClient::Send(HttpRequest request, HttpCallback done) {
  {
    const std::lock_guard lock(mutex_);
    incoming_.push_back({std::move(request), std::move(done)});
    // Counted under the same lock as the push, so WaitForAnswers cannot miss a queued request.
    ++unanswered_;
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void CurlHttpClient::Drain() {
  std::vector<std::pair<HttpCallback, HttpResponse>> due;
  {
    const std::lock_guard lock(mutex_);
    // The list is swapped out and the callbacks run without the lock, so a callback may call Send,
    // which takes the same mutex. Answers that arrive meanwhile wait for the next Drain.
    due.swap(answered_);
  }
  for (auto& [done, response] : due) {
    if (done) done(response);
  }
}

bool CurlHttpClient::WaitForAnswers(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return answeredSignal_.wait_for(lock, limit, [this] { return unanswered_ == 0; });
}

void CurlHttpClient::Work() {
  auto* multi = static_cast<CURLM*>(multi_);
  std::vector<std::unique_ptr<Transfer>> running;
  while (!stopping_) {
    std::vector<Job> jobs;
    {
      const std::lock_guard lock(mutex_);
      jobs.swap(incoming_);
    }
    for (Job& job : jobs) {
      auto t = std::make_unique<Transfer>();
      t->done = std::move(job.done);
      t->stopping = &stopping_;
      t->easy = curl_easy_init();
      const HttpRequest& r = job.request;
      const std::string url = baseUrl_ + r.path;
      curl_easy_setopt(t->easy, CURLOPT_URL, url.c_str());
      curl_easy_setopt(t->easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
      if (r.method == "GET") curl_easy_setopt(t->easy, CURLOPT_HTTPGET, 1L);
      if (!r.body.empty() || r.method == "POST" || r.method == "PUT") {
        // The size must be set before COPYPOSTFIELDS, which copies that many bytes at once. The
        // copy is needed because the job is gone while the transfer still runs.
        curl_easy_setopt(t->easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(r.body.size()));
        curl_easy_setopt(t->easy, CURLOPT_COPYPOSTFIELDS, r.body.c_str());
        curl_easy_setopt(t->easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        t->headers = curl_slist_append(t->headers, "Content-Type: application/json");
      }
      if (!r.authorization.empty()) {
        t->headers = curl_slist_append(t->headers, ("Authorization: " + r.authorization).c_str());
      }
      if (!r.ifNoneMatch.empty()) {
        t->headers = curl_slist_append(t->headers, ("If-None-Match: " + r.ifNoneMatch).c_str());
      }
      t->headers = curl_slist_append(t->headers, "Expect:");  // no 100-continue round trip
      curl_easy_setopt(t->easy, CURLOPT_HTTPHEADER, t->headers);
      curl_easy_setopt(t->easy, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout.count()));
      // Connecting gets at most 3 seconds of the whole limit: a 10000 ms timeout gives 3000 here,
      // a 1000 ms one stays 1000.
      curl_easy_setopt(t->easy, CURLOPT_CONNECTTIMEOUT_MS,
                       static_cast<long>(std::min<long long>(r.timeout.count(), 3000)));
      // Keeps libcurl from using signals for time-outs, which do not go well with threads.
      curl_easy_setopt(t->easy, CURLOPT_NOSIGNAL, 1L);
      // Only our own protocols, never redirected elsewhere.
      curl_easy_setopt(t->easy, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(t->easy, CURLOPT_FOLLOWLOCATION, 0L);
      curl_easy_setopt(t->easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
      curl_easy_setopt(t->easy, CURLOPT_WRITEDATA, t.get());
      curl_easy_setopt(t->easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
      curl_easy_setopt(t->easy, CURLOPT_HEADERDATA, t.get());
      curl_easy_setopt(t->easy, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(t->easy, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
      curl_easy_setopt(t->easy, CURLOPT_XFERINFODATA, t.get());
      // Lets the completion loop below get from a bare easy handle back to its Transfer.
      curl_easy_setopt(t->easy, CURLOPT_PRIVATE, t.get());
      curl_multi_add_handle(multi, t->easy);
      running.push_back(std::move(t));
    }
    int active = 0;
    curl_multi_perform(multi, &active);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
      if (msg->data.result == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
        t->response.status = static_cast<int>(status);
      } else {
        // Status 0 marks a request without a usable answer; a partly received body is dropped so
        // that it cannot pass for a whole one.
        t->response.status = 0;
        t->response.error = t->tooLarge ? "the answer is too large" : curl_easy_strerror(msg->data.result);
        t->response.body.clear();
      }
      // The message is invalid once its handle is removed, so its result had to be read above.
      curl_multi_remove_handle(multi, msg->easy_handle);
      const auto it = std::find_if(running.begin(), running.end(),
                                   [&](const std::unique_ptr<Transfer>& p) { return p.get() == t; });
      if (it == running.end()) continue;
      {
        // The answer is stored and the count lowered in one locked step: a waiter that sees zero
        // finds every answer in the list.
        const std::lock_guard lock(mutex_);
        answered_.emplace_back(std::move((*it)->done), std::move((*it)->response));
        --unanswered_;
      }
      answeredSignal_.notify_all();
      running.erase(it);
    }
    if (stopping_) break;
    // Sleeps until a socket is ready, a wake-up comes or a second passes. A wake-up sent just
    // before this call is not lost; it makes the poll return at once.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  for (auto& t : running) curl_multi_remove_handle(multi, t->easy);
}

}  // namespace cw
