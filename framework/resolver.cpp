#include "framework/app.h"

#include <atomic>

namespace fw {

struct Resolver::Shared {
  std::atomic<bool> answered{false};
  std::function<void(CommandResult)> answer;
  ~Shared() {
    // A call that nobody answered would leave the page waiting for ever.
    if (!answered.exchange(true) && answer) answer(err("the command ended without an answer"));
  }
};

Resolver::Resolver(std::function<void(CommandResult)> fn) : s_(std::make_shared<Shared>()) {
  s_->answer = std::move(fn);
}

void Resolver::resolve(CommandResult result) const {
  if (!s_ || s_->answered.exchange(true)) return;
  auto answer = std::move(s_->answer);
  s_->answer = nullptr;
  if (answer) answer(std::move(result));
}

}  // namespace fw
