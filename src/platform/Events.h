#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace cw {

class Behaviour;

// An event with (sender, argument record), raised synchronously in
// subscription order. Unsubscribing inside a handler is safe; a handler added
// during a raise is first called on the next raise.
template <class Args>
class Event {
 public:
  using Handler = std::function<void(const Behaviour* sender, const Args& args)>;
  using Token = std::uint64_t;

  Token Subscribe(Handler handler) {
    handlers_.emplace_back(++lastToken_, std::move(handler));
    return lastToken_;
  }

  void Unsubscribe(Token token) {
    for (auto& [t, h] : handlers_) {
      if (t == token) {
        t = 0;
        h = nullptr;
      }
    }
    if (raising_ == 0) Compact();
  }

  void Raise(const Behaviour* sender, const Args& args) {
    ++raising_;
    const std::size_t count = handlers_.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (handlers_[i].first == 0) continue;
      // A copy: a subscription made by the handler may move the vector's storage.
      Handler handler = handlers_[i].second;
      handler(sender, args);
    }
    if (--raising_ == 0) Compact();
  }

  std::size_t SubscriberCount() const {
    std::size_t n = 0;
    for (const auto& entry : handlers_) n += entry.first != 0 ? 1 : 0;
    return n;
  }

 private:
  void Compact() {
    std::erase_if(handlers_, [](const auto& entry) { return entry.first == 0; });
  }

  std::vector<std::pair<Token, Handler>> handlers_;
  Token lastToken_ = 0;
  int raising_ = 0;
};

}  // namespace cw
