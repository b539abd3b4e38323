/*
 * Reads typed arguments from the JSON object of a page call. Each reader goes through find_arg,
 * which fails when the arguments are not an object and treats a missing key and a null value
 * alike. The reader then checks the type and returns an invalid-argument error naming the key, the
 * command and the expected kind.
 */
#include "framework/command_args.h"

#include <limits>

namespace hm::fw {
namespace {

// The argument's value, or nullptr when it is absent or null; an error when the arguments are
// not an object at all.
Result<const Json*> find_arg(const InvokeRequest& request, std::string_view key) {
  if (!request.args.is_object()) return arguments_not_object(request);
  auto it = request.args.find(key);
  // An explicit null counts as absent, so {"path": null} gives an empty optional.
  if (it == request.args.end() || it->is_null()) return static_cast<const Json*>(nullptr);
  return &*it;
}

}  // namespace

Error invalid_argument(const InvokeRequest& request, std::string_view key,
                       std::string_view expected) {
  // Example: key "path" on command "open" with "a string" reads "invalid args `path` for command
  // `open`: expected a string".
  return Error::make(errc::kInvalidArgument, "invalid args `" + std::string(key) +
                                                 "` for command `" + request.command +
                                                 "`: expected " + std::string(expected));
}

Error arguments_not_object(const InvokeRequest& request) {
  return Error::make(errc::kInvalidArgument,
                     "invalid args for command `" + request.command + "`: expected a JSON object");
}

Result<std::optional<std::string>> optional_text_arg(const InvokeRequest& request,
                                                     std::string_view key) {
  auto found = find_arg(request, key);
  if (!found) return found.error();
  const Json* value = *found;
  if (value == nullptr) return std::optional<std::string>();
  if (!value->is_string()) return invalid_argument(request, key, "a string");
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::optional<bool>> optional_bool_arg(const InvokeRequest& request, std::string_view key) {
  auto found = find_arg(request, key);
  if (!found) return found.error();
  const Json* value = *found;
  if (value == nullptr) return std::optional<bool>();
  if (!value->is_boolean()) return invalid_argument(request, key, "a boolean");
  return std::optional<bool>(value->get<bool>());
}

Result<std::optional<int64_t>> optional_int_arg(const InvokeRequest& request,
                                                std::string_view key) {
  auto found = find_arg(request, key);
  if (!found) return found.error();
  const Json* value = *found;
  if (value == nullptr) return std::optional<int64_t>();
  const auto expected = "a 64-bit signed integer";
  // The parser keeps 3.0 and 1e3 as floating-point numbers and integers above the signed range
  // as unsigned ones; only integers that fit are accepted.
  if (value->is_number_unsigned()) {
    // Example: 9223372036854775807 passes and 9223372036854775808 is rejected.
    const auto u = value->get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return invalid_argument(request, key, expected);
    }
    return std::optional<int64_t>(static_cast<int64_t>(u));
  }
  // is_number_integer is also true for unsigned numbers, so the unsigned case has to come first.
  // Reaching here means a signed integer, which always fits.
  if (value->is_number_integer()) return std::optional<int64_t>(value->get<int64_t>());
  // Floating-point values such as 3.0 or 1e3 end here and are rejected.
  return invalid_argument(request, key, expected);
}

Result<bool> required_bool_arg(const InvokeRequest& request, std::string_view key) {
  auto found = find_arg(request, key);
  if (!found) return found.error();
  const Json* value = *found;
  // Unlike the optional readers, a missing or null value is an error here.
  if (value == nullptr || !value->is_boolean()) {
    return invalid_argument(request, key, "a boolean (required)");
  }
  return value->get<bool>();
}

}  // namespace hm::fw
