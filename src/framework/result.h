#pragma once

#include <string>
#include <utility>
#include <variant>

namespace hm::fw {

// An error with a stable code (for tests and logic) and a message for people.
struct Error {
  std::string code;
  std::string message;

  static Error make(std::string code, std::string message) {
    return Error{std::move(code), std::move(message)};
  }
  // The text shown to pages and written to standard error.
  const std::string& text() const { return message; }
};

// Error codes shared by the framework and its backends.
namespace errc {
inline constexpr const char* kUnavailable = "unavailable";  // the platform cannot do this here
inline constexpr const char* kNotFound = "not-found";
inline constexpr const char* kInvalidArgument = "invalid-argument";
inline constexpr const char* kRefused = "refused";
inline constexpr const char* kStateMissing = "state-missing";
inline constexpr const char* kWindowGone = "window-gone";
inline constexpr const char* kPlatform = "platform";
inline constexpr const char* kSetup = "setup";
inline constexpr const char* kBusy = "busy";  // another caller holds it now; nothing waited
// Not a failure: this start handed its command line to the running instance and must end.
inline constexpr const char* kHandedOver = "handed-over";
}  // namespace errc

inline Error unavailable(std::string what) {
  return Error::make(errc::kUnavailable, std::move(what) + " is unavailable on this system");
}

// A value or an error. GCC 12 has no std::expected.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error error) : v_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(v_); }

  T value_or(T fallback) const { return ok() ? value() : std::move(fallback); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error)
      : error_(std::move(error)), ok_(false) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool ok_ = true;
};

inline Result<void> ok() {
  return {};
}

// Marks an error that is dropped on purpose; the reason is for the reader.
template <class T>
inline void drop_error(const Result<T>& /*result*/, const char* /*why*/) {}

}  // namespace hm::fw
