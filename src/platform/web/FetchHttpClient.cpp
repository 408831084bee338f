#include <emscripten/fetch.h>

#include <cstring>
#include <memory>

#include "platform/web/HttpClient.h"

namespace cw::web {

struct FetchHttpClient::Pending {
  FetchHttpClient* client = nullptr;
  Done done;
  HttpRequest request;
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

void Succeeded(emscripten_fetch_t* fetch) {
  auto* pending = static_cast<FetchHttpClient::Pending*>(fetch->userData);
  HttpResponse response;
  response.status = fetch->status;
  response.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
  emscripten_fetch_close(fetch);
  Forget(pending);
  Finish(pending, std::move(response));
}

void Failed(emscripten_fetch_t* fetch) {
  auto* pending = static_cast<FetchHttpClient::Pending*>(fetch->userData);
  HttpResponse response;
  // A status with a body is the server's answer; status 0 is the browser's refusal or the network's.
  response.status = fetch->status;
  if (fetch->numBytes > 0) response.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
  response.error = fetch->status == 0 ? "no answer from " + pending->request.url + " (offline, timed out or blocked)"
                                      : "the server answered " + std::to_string(fetch->status);
  emscripten_fetch_close(fetch);
  Forget(pending);
  Finish(pending, std::move(response));
}

}  // namespace

FetchHttpClient::~FetchHttpClient() {
  // The browser still calls back for requests in flight; they find no client and drop their answers.
  for (Pending* pending : Live()) {
    if (pending->client == this) pending->client = nullptr;
  }
}

void FetchHttpClient::Send(HttpRequest request, Done done) {
  auto pending = std::make_unique<Pending>();
  pending->client = this;
  pending->done = std::move(done);
  pending->request = std::move(request);
  const HttpRequest& r = pending->request;
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strncpy(attr.requestMethod, r.method.c_str(), sizeof(attr.requestMethod) - 1);
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned>(r.timeoutSeconds * 1000.0);
  for (const auto& [name, value] : r.headers) {
    pending->headerPointers.push_back(name.c_str());
    pending->headerPointers.push_back(value.c_str());
  }
  pending->headerPointers.push_back(nullptr);
  attr.requestHeaders = pending->headerPointers.data();
  if (!r.body.empty()) {
    attr.requestData = r.body.data();
    attr.requestDataSize = r.body.size();
  }
  attr.onsuccess = Succeeded;
  attr.onerror = Failed;
  ++inFlight_;
  // From here Finish owns the request; a failure may call back before emscripten_fetch returns.
  Pending* sent = pending.release();
  attr.userData = sent;
  Live().push_back(sent);
  const std::string url = r.url;
  emscripten_fetch(&attr, url.c_str());
}

void FetchHttpClient::Poll() {
  std::vector<std::pair<Done, HttpResponse>> answered;
  answered.swap(answered_);
  inFlight_ -= std::min(inFlight_, answered.size());
  for (auto& [done, response] : answered) {
    if (done) done(response);
  }
}

}  // namespace cw::web
