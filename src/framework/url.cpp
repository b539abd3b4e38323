#include "framework/url.h"

#include "framework/ascii.h"

#include <algorithm>

namespace hm::fw {
namespace {

uint16_t default_port(std::string_view scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return 0;
}

}  // namespace

std::optional<Url> parse_url(std::string_view text) {
  // The first colon ends the scheme, so "localhost:8080" parses as scheme "localhost" with path
  // "8080".
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  Url url;
  url.scheme = ascii_lower(text.substr(0, colon));
  if (!std::all_of(url.scheme.begin(), url.scheme.end(),
                   [](char c) { return is_ascii_alnum(c) || c == '+' || c == '-' || c == '.'; })) {
    return std::nullopt;
  }
  std::string_view rest = text.substr(colon + 1);
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    url.query = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  if (rest.substr(0, 2) != "//") {
    url.path = std::string(rest);  // mailto:, tel: and the like
    return url;
  }
  rest = rest.substr(2);
  const auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  url.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (authority.find('@') != std::string_view::npos) return std::nullopt;  // no credentials
  std::string_view host = authority;
  std::string_view port_text;
  // A bracketed host ends at "]"; otherwise host_end is the index before the last colon. For
  // example, "a.com:8080" gives 4, so the host is "a.com" and the port "8080". An authority
  // starting with ":" wraps host_end to npos and is rejected below.
  const size_t host_end = !authority.empty() && authority.front() == '[' ? authority.find(']')
                          : authority.rfind(':') == std::string_view::npos
                              ? authority.size()
                              : authority.rfind(':') - 1;
  if (host_end == std::string_view::npos) return std::nullopt;  // "[" without "]"
  // Anything after the host must be ":port". "[::1]x" is rejected, and "a.com:" leaves an empty
  // port, which means the default.
  if (host_end + 1 < authority.size()) {
    if (authority[host_end + 1] != ':') return std::nullopt;
    host = authority.substr(0, host_end + 1);
    port_text = authority.substr(host_end + 2);
  }
  std::optional<uint32_t> port;
  if (!port_text.empty()) {
    uint32_t p = 0;
    for (char ch : port_text) {
      if (!is_ascii_digit(ch)) return std::nullopt;
      p = p * 10 + static_cast<uint32_t>(ch - '0');
      // Checked after each digit, so the value never overflows and "65536" fails.
      if (p > 65535) return std::nullopt;
    }
    port = p;
  }
  url.host = ascii_lower(host);
  url.port = port ? static_cast<uint16_t>(*port) : default_port(url.scheme);
  return url;
}

bool url_matches_pattern(std::string_view url_text, std::string_view pattern_text) {
  const auto url = parse_url(url_text);
  const auto pattern = parse_url(pattern_text);
  if (!url || !pattern) return false;
  if (url->scheme != pattern->scheme || url->host != pattern->host || url->port != pattern->port) {
    return false;
  }
  const std::string& p = pattern->path;
  if (!p.empty() && p.back() == '*') {
    const std::string_view prefix(p.data(), p.size() - 1);
    if (url->path.compare(0, prefix.size(), prefix) != 0) return false;
  } else if (url->path != p) {
    return false;
  }
  if (pattern->query && url->query != pattern->query) return false;
  if (pattern->fragment && url->fragment != pattern->fragment) return false;
  return true;
}

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char byte : text) {
    if (is_ascii_alnum(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      out.push_back(byte);
    } else {
      const auto c = static_cast<unsigned char>(byte);
      out.push_back('%');
      // High nibble then low nibble in upper-case hex: a space becomes "%20".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace hm::fw
