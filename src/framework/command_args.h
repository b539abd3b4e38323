#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/command.h"
#include "framework/result.h"

namespace hm::fw {

// Readers of one command argument, by key, from the page's JSON object. An optional argument
// that is absent or null reads as none; a missing required argument or a value of another JSON
// type is the framework's invalid-argument error, which names the key and the command.
// Arguments that are not a JSON object fail every reader, so no body runs on them.

// A JSON string.
Result<std::optional<std::string>> optional_text_arg(const InvokeRequest& request,
                                                     std::string_view key);
// true or false.
Result<std::optional<bool>> optional_bool_arg(const InvokeRequest& request, std::string_view key);
// A JSON number written without fraction or exponent, within the signed 64-bit range.
Result<std::optional<int64_t>> optional_int_arg(const InvokeRequest& request, std::string_view key);
// true or false; absent and null are rejected.
Result<bool> required_bool_arg(const InvokeRequest& request, std::string_view key);

Error invalid_argument(const InvokeRequest& request, std::string_view key,
                       std::string_view expected);
// The invalid-argument error for a call whose arguments are not a JSON object.
Error arguments_not_object(const InvokeRequest& request);

}  // namespace hm::fw
