#include "server/HttpServer.h"

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <csignal>
#include <thread>
#include <utility>  // Boost 1.74's Asio uses std::exchange without including it
#include <vector>

namespace cw::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Tcp = asio::ip::tcp;

namespace {

constexpr auto kIdle = std::chrono::seconds(30);  // a connection quiet this long is closed

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Tcp::socket socket, Api& api) : stream_(std::move(socket)), api_(api) {}

  void Start() { Read(); }

 private:
  void Read() {
    parser_.emplace();
    parser_->body_limit(Api::kMaxBody);
    stream_.expires_after(kIdle);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    if (ec == http::error::body_limit)
      return Answer(Response{413, R"({"error":"the body is too large"})", {}, "application/json", {}}, false);
    if (ec) return Close();
    const http::request<http::string_body>& in = parser_->get();
    Request request;
    request.method = std::string(in.method_string());
    request.target = std::string(in.target());
    request.body = in.body();
    request.authorization = std::string(in[http::field::authorization]);
    request.ifNoneMatch = std::string(in[http::field::if_none_match]);
    beast::error_code peerError;
    const auto peer = stream_.socket().remote_endpoint(peerError);
    request.peer = peerError ? "" : peer.address().to_string();
    Answer(api_.Handle(request), in.keep_alive(), request.target.rfind("/v1/", 0) == 0);
  }

  void Answer(const Response& response, bool keepAlive, bool api = true) {
    auto out = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(response.status), 11);
    out->set(http::field::server, "cryptwake-server");
    if (!response.body.empty()) out->set(http::field::content_type, response.contentType);
    if (!response.etag.empty()) out->set(http::field::etag, response.etag);
    for (const auto& [name, value] : response.headers) out->set(name, value);
    if (api) {
      // A web build calls from its own origin. Sessions travel in the Authorization header, never
      // in cookies, so any origin may call: a page elsewhere cannot borrow a player's session.
      out->set(http::field::access_control_allow_origin, "*");
      out->set(http::field::access_control_allow_methods, "GET, POST, PUT, OPTIONS");
      out->set(http::field::access_control_allow_headers, "Authorization, Content-Type, If-None-Match");
      out->set(http::field::access_control_expose_headers, "ETag");
      out->set(http::field::access_control_max_age, "86400");
    }
    out->body() = response.body;
    out->keep_alive(keepAlive);
    out->prepare_payload();
    http::async_write(stream_, *out, [self = shared_from_this(), out, keepAlive](beast::error_code ec, std::size_t) {
      if (ec || !keepAlive) return self->Close();
      self->Read();
    });
  }

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(Tcp::socket::shutdown_send, ignored);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Api& api_;
};

}  // namespace

struct HttpServer::State {
  State(Api& a, int n) : api(a), threads(std::max(1, n)), io(threads), acceptor(asio::make_strand(io)) {}
  Api& api;
  int threads;
  asio::io_context io;
  // On a strand of its own: the next accept and the close at a stop never run at once on two threads.
  Tcp::acceptor acceptor;

  void Accept() {
    acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, Tcp::socket socket) {
      if (!ec) std::make_shared<Connection>(std::move(socket), api)->Start();
      if (acceptor.is_open()) Accept();
    });
  }
};

HttpServer::HttpServer(Api& api, int threads) : state_(std::make_unique<State>(api, threads)) {}
HttpServer::~HttpServer() = default;

bool HttpServer::Listen(const std::string& host, unsigned short port, std::string& error) {
  beast::error_code ec;
  const auto address = asio::ip::make_address(host, ec);
  if (ec) {
    error = "\"" + host + "\" is not an address to listen on";
    return false;
  }
  const Tcp::endpoint endpoint(address, port);
  Tcp::acceptor& a = state_->acceptor;
  a.open(endpoint.protocol(), ec);
  if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message();
    return false;
  }
  state_->Accept();
  return true;
}

std::string HttpServer::Address() const {
  beast::error_code ec;
  const auto at = state_->acceptor.local_endpoint(ec);
  return ec ? "" : at.address().to_string() + ":" + std::to_string(at.port());
}

void HttpServer::Run() {
  asio::signal_set signals(state_->io, SIGINT, SIGTERM);
  signals.async_wait([this](beast::error_code ec, int) {
    if (!ec) Stop();
  });
  std::vector<std::thread> helpers;
  for (int i = 1; i < state_->threads; ++i) helpers.emplace_back([this] { state_->io.run(); });
  state_->io.run();
  for (std::thread& t : helpers) t.join();
}

void HttpServer::Stop() {
  asio::post(state_->acceptor.get_executor(), [this] {
    beast::error_code ignored;
    state_->acceptor.close(ignored);
    state_->io.stop();
  });
}

}  // namespace cw::server
