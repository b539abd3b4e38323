#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hm::fw {

// An absolute address split into its parts. Scheme and host are lower-cased; the port is the
// scheme's default when none is written (0 when the scheme has none).
struct Url {
  std::string scheme;
  std::string host;
  uint16_t port = 0;
  std::string path;  // "/" at least for hierarchical addresses
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

std::optional<Url> parse_url(std::string_view text);

// Whether `url` matches `pattern`: scheme, host and port equal; the pattern's path may end in
// "*", which matches any rest; a pattern without query or fragment matches any of them.
bool url_matches_pattern(std::string_view url, std::string_view pattern);

// Percent-encodes a query value: everything but ASCII letters, digits and "-._~".
std::string percent_encode(std::string_view text);

}  // namespace hm::fw
