#pragma once
// A list of handlers for one ad event. Handlers may subscribe or unsubscribe from inside
// a handler; a handler removed during an emit is not called by it.
#include <functional>
#include <utility>
#include <vector>

namespace trelvona {

template <typename... Args>
class AdSignal {
 public:
  using Handler = std::function<void(Args...)>;

  int Subscribe(Handler handler) {
    int id = nextId_++;
    handlers_.emplace_back(id, std::move(handler));
    return id;
  }
  void Unsubscribe(int id) {
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
  }
  std::size_t Count() const { return handlers_.size(); }

  void Emit(Args... args) const {
    auto snapshot = handlers_;
    for (const auto& [id, handler] : snapshot) {
      if (Subscribed(id) && handler) handler(args...);
    }
  }

 private:
  bool Subscribed(int id) const {
    for (const auto& h : handlers_) {
      if (h.first == id) return true;
    }
    return false;
  }
  int nextId_ = 1;
  std::vector<std::pair<int, Handler>> handlers_;
};

}  // namespace trelvona
