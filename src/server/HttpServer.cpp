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

constexpr auto kIdle = std::chrono::seconds(30);  // a request must arrive and be answered within this

// The headers every /v1 answer carries. A web build calls from its own origin. Sessions travel in
// the Authorization header, never in cookies, so any origin may call: a page elsewhere cannot
// borrow a player's session.
constexpr std::string_view kCrossOrigin =
    "Access-Control-Allow-Origin: *\r\n"
    "Access-Control-Allow-Methods: GET, POST, PUT, OPTIONS\r\n"
    "Access-Control-Allow-Headers: Authorization, Content-Type, If-None-Match\r\n"
    "Access-Control-Expose-Headers: ETag\r\n"
    "Access-Control-Max-Age: 86400\r\n";

// One keep-alive connection. Its handlers run on its own strand, one at a time. The answer is
// written as one buffer the connection keeps, and the idle limit is one timer that wakes at most
// every kIdle: a timer armed per read and per write cost more than the rank lookup behind it.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Tcp::socket socket, Api& api) : socket_(std::move(socket)), timer_(socket_.get_executor()), api_(api) {}

  // On the connection's own strand, like every handler after it.
  void Start() {
    asio::dispatch(socket_.get_executor(), [self = shared_from_this()] { self->Begin(); });
  }

 private:
  void Begin() {
    beast::error_code ec;
    const auto peer = socket_.remote_endpoint(ec);
    peer_ = ec ? "" : peer.address().to_string();
    // Each answer goes out in one write; waiting to fill a segment would only delay it.
    socket_.set_option(Tcp::no_delay(true), ec);
    deadline_ = std::chrono::steady_clock::now() + kIdle;
    Watch();
    Read();
  }

  void Watch() {
    timer_.expires_at(deadline_);
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || !self->socket_.is_open()) return;
      if (std::chrono::steady_clock::now() < self->deadline_) return self->Watch();
      beast::error_code ignored;
      self->socket_.close(ignored);  // the pending read or write ends with an error and lets go
    });
  }

  void Read() {
    deadline_ = std::chrono::steady_clock::now() + kIdle;
    parser_.emplace();
    parser_->body_limit(Api::kMaxBody);
    http::async_read(socket_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    if (ec == http::error::body_limit)
      return Answer(Response{413, R"({"error":"the body is too large"})", {}, "application/json", {}}, false);
    if (ec) return Close();
    http::request<http::string_body>& in = parser_->get();
    Request request;
    request.method = std::string(in.method_string());
    request.target = std::string(in.target());
    request.authorization = std::string(in[http::field::authorization]);
    request.ifNoneMatch = std::string(in[http::field::if_none_match]);
    request.peer = peer_;
    const bool keepAlive = in.keep_alive();
    request.body = std::move(in.body());
    Answer(api_.Handle(request), keepAlive, request.target.rfind("/v1/", 0) == 0);
  }

  void Answer(const Response& response, bool keepAlive, bool api = true) {
    // The same head Beast's serializer writes for these fields, in this order.
    std::string& out = out_;
    out.clear();
    out += "HTTP/1.1 ";
    out += std::to_string(response.status);
    out.push_back(' ');
    const beast::string_view reason = http::obsolete_reason(static_cast<http::status>(response.status));
    out.append(reason.data(), reason.size());
    out += "\r\nServer: cryptwake-server\r\n";
    const auto field = [&](std::string_view name, std::string_view value) {
      out += name;
      out += ": ";
      out += value;
      out += "\r\n";
    };
    if (!response.body.empty()) field("Content-Type", response.contentType);
    if (!response.etag.empty()) field("ETag", response.etag);
    for (const auto& [name, value] : response.headers) field(name, value);
    if (api) out += kCrossOrigin;
    if (!keepAlive) out += "Connection: close\r\n";
    field("Content-Length", std::to_string(response.body.size()));
    out += "\r\n";
    out += response.body;
    asio::async_write(socket_, asio::buffer(out),
                      [self = shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
                        if (ec || !keepAlive) return self->Close();
                        self->Read();
                      });
  }

  void Close() {
    beast::error_code ignored;
    socket_.shutdown(Tcp::socket::shutdown_send, ignored);
    timer_.cancel();
  }

  Tcp::socket socket_;
  asio::steady_timer timer_;
  std::chrono::steady_clock::time_point deadline_;
  std::string peer_;  // the client's address, read once
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string out_;  // the answer being written; its room is kept for the next
  Api& api_;
};

}  // namespace

struct HttpServer::State {
  State(Api& a, int n)
      : api(a), threads(std::max(1, n)), io(threads), signals(io, SIGINT, SIGTERM), acceptor(asio::make_strand(io)) {}
  Api& api;
  int threads;
  asio::io_context io;
  // Taken from the start, before the server says it listens: a stop asked for at once must still be
  // a clean one (the signal waits in the set until the loop runs).
  asio::signal_set signals;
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
  state_->signals.async_wait([this](beast::error_code ec, int) {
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
