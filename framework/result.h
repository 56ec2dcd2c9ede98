// The framework's results: a base::Result whose error is a display text, and fw::err to make one.
#pragma once

#include "base/result.h"

#include <string>
#include <utility>

namespace fw {

struct Error {
  std::string message;
};

template <class T>
class [[nodiscard]] Result : public base::Result<T, std::string> {
  using Base = base::Result<T, std::string>;

 public:
  using Base::Base;
  Result() = default;  // success of a Result<void>
  Result(Base result) : Base(std::move(result)) {}
  Result(Error e) : Base(base::fail(std::move(e.message))) {}
};

inline Error err(std::string message) { return Error{std::move(message)}; }

}  // namespace fw
