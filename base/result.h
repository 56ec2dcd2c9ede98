// Errors as values, for every layer: a Result holds either a value or an error. Each layer keeps its
// own error type (an enum, a small struct, a display text); TRY passes an error up to the caller.
//
//   base::Result<Key, KeyError> load_key(std::string_view path);
//   base::Result<void, KeyError> check(std::string_view path) {
//     Key key = TRY(load_key(path));   // on failure, returns load_key's error from check
//     if (key.empty()) return base::fail(KeyError::Empty);
//     return {};                       // success of a Result<void, E>
//   }
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace base {

// The error side of a Result, wrapped so that a Result whose value and error have the same type
// still knows which one it was given. Made by base::fail.
template <class E>
struct [[nodiscard]] Failure {
  E error;
};

template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
  return Failure<std::decay_t<E>>{std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  using ValueType = T;
  using ErrorType = E;

  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  template <class G>
    requires std::is_constructible_v<E, G&&>
  Result(Failure<G> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; only on success (std::bad_variant_access otherwise).
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // Moves the value out.
  T release_value() { return std::move(value()); }

  // The error; only on failure (std::bad_variant_access otherwise).
  E& error() { return std::get<1>(state_); }
  const E& error() const { return std::get<1>(state_); }
  // Moves the error out.
  E release_error() { return std::move(error()); }

 private:
  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using ValueType = void;
  using ErrorType = E;

  Result() = default;  // success
  template <class G>
    requires std::is_constructible_v<E, G&&>
  Result(Failure<G> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  void release_value() {}

  E& error() { return std::get<1>(state_); }
  const E& error() const { return std::get<1>(state_); }
  E release_error() { return std::move(error()); }

 private:
  std::variant<std::monostate, E> state_;
};

}  // namespace base

// Evaluates `expression` (a Result): on failure returns its error from the enclosing function (whose
// Result's error type must be constructible from it), else gives the value moved out of it (nothing
// for a Result<void, E>). A GNU statement expression, which GCC and Clang both accept.
#define TRY(expression)                                                         \
  __extension__({                                                               \
    auto&& try_result_ = (expression);                                          \
    if (!try_result_.ok()) return ::base::fail(try_result_.release_error());    \
    try_result_.release_value();                                                \
  })
