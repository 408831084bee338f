#include "platform/web/FetchHttpClient.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace cw::web {

struct FetchHttpClient::Pending {
  FetchHttpClient* client = nullptr;
  HttpCallback done;
  std::string url;
  std::string body;
  std::vector<std::string> headers;         // name, value, name, value, ...
  std::vector<const char*> headerPointers;  // the null-ended list fetch reads
};

void Finish(FetchHttpClient::Pending* pending, HttpResponse response) {
  std::unique_ptr<FetchHttpClient::Pending> owned(pending);
  if (owned->client == nullptr) return;  // the client went first
  owned->client->answered_.emplace_back(std::move(owned->done), std::move(response));
}

namespace {

// Which pending requests still have a client: those of a client that went are cut loose in its destructor.
std::vector<FetchHttpClient::Pending*>& Live() {
  static std::vector<FetchHttpClient::Pending*> live;
  return live;
}

void Forget(FetchHttpClient::Pending* pending) { std::erase(Live(), pending); }

// The answer's ETag, which the browser shows only because the server exposes it to other origins.
std::string ETagOf(emscripten_fetch_t* fetch) {
  const std::size_t length = emscripten_fetch_get_response_headers_length(fetch);
  if (length == 0) return {};
  std::string text(length + 1, '\0');
  emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
  char** unpacked = emscripten_fetch_unpack_response_headers(text.c_str());
  std::string etag;
  for (char** h = unpacked; h != nullptr && h[0] != nullptr && h[1] != nullptr; h += 2) {
    std::string name = h[0];
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == "etag") {
      etag = h[1];
      break;
    }
  }
  emscripten_fetch_free_unpacked_response_headers(unpacked);
  return etag;
}

HttpResponse ResponseOf(emscripten_fetch_t* fetch) {
  HttpResponse response;
  response.status = fetch->status;
  if (fetch->numBytes > 0) response.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
  if (fetch->status != 0) response.etag = ETagOf(fetch);
  return response;
}

void Succeeded(emscripten_fetch_t* fetch) {
  auto* pending = static_cast<FetchHttpClient::Pending*>(fetch->userData);
  HttpResponse response = ResponseOf(fetch);
  emscripten_fetch_close(fetch);
  Forget(pending);
  Finish(pending, std::move(response));
}

void Failed(emscripten_fetch_t* fetch) {
  auto* pending = static_cast<FetchHttpClient::Pending*>(fetch->userData);
  // A status with a body is the server's answer; status 0 is the browser's refusal or the network's.
  HttpResponse response = ResponseOf(fetch);
  response.error = fetch->status == 0 ? "no answer from " + pending->url + " (offline, timed out or blocked)"
                                      : "the server answered " + std::to_string(fetch->status);
  emscripten_fetch_close(fetch);
  Forget(pending);
  Finish(pending, std::move(response));
}

}  // namespace

FetchHttpClient::FetchHttpClient(std::string baseUrl) : baseUrl_(std::move(baseUrl)) {
  while (!baseUrl_.empty() && baseUrl_.back() == '/') baseUrl_.pop_back();
}

FetchHttpClient::~FetchHttpClient() {
  // The browser still calls back for requests in flight; they find no client and drop their answers.
  for (Pending* pending : Live()) {
    if (pending->client == this) pending->client = nullptr;
  }
}

void FetchHttpClient::Send(HttpRequest request, HttpCallback done) {
  auto pending = std::make_unique<Pending>();
  pending->client = this;
  pending->done = std::move(done);
  pending->url = baseUrl_ + request.path;
  pending->body = std::move(request.body);
  const auto header = [&](const char* name, const std::string& value) {
    if (value.empty()) return;
    pending->headers.emplace_back(name);
    pending->headers.push_back(value);
  };
  header("Content-Type", pending->body.empty() ? "" : "application/json");
  header("Authorization", request.authorization);
  header("If-None-Match", request.ifNoneMatch);
  for (const std::string& text : pending->headers) pending->headerPointers.push_back(text.c_str());
  pending->headerPointers.push_back(nullptr);

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strncpy(attr.requestMethod, request.method.c_str(), sizeof(attr.requestMethod) - 1);
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned>(std::max<long long>(request.timeout.count(), 1));
  attr.requestHeaders = pending->headerPointers.data();
  if (!pending->body.empty()) {
    attr.requestData = pending->body.data();
    attr.requestDataSize = pending->body.size();
  }
  attr.onsuccess = Succeeded;
  attr.onerror = Failed;
  ++inFlight_;
  // From here Finish owns the request; a failure may call back before emscripten_fetch returns.
  Pending* sent = pending.release();
  attr.userData = sent;
  Live().push_back(sent);
  const std::string url = sent->url;
  emscripten_fetch(&attr, url.c_str());
}

void FetchHttpClient::Drain() {
  std::vector<std::pair<HttpCallback, HttpResponse>> answered;
  answered.swap(answered_);
  inFlight_ -= std::min(inFlight_, answered.size());
  for (auto& [done, response] : answered) {
    if (done) done(response);
  }
}

}  // namespace cw::web
