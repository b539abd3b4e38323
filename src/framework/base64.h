#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hm::fw {

// Standard base64 (RFC 4648, "+/", padded). Decoding is strict: no white space, no missing or
// extra padding, no bits left over.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);
std::string base64_encode(std::span<const uint8_t> bytes);

}  // namespace hm::fw
