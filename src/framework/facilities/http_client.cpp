/*
 * Implements the backend-independent part of an HTTPS GET. get() loops over single requests, each
 * made by the backend's fetch through a RedirectCatcher that wraps the caller's sink. The catcher
 * ends a redirect response that carries a Location before the sink sees it, and records that
 * address. get() then resolves the address against the current one, checks that it is HTTPS and
 * asks again, up to max_redirects times. Only a final response reaches the sink. The stop token is
 * checked before and after every fetch, and by the catcher on each callback.
 */
#include "framework/facilities/http_client.h"

#include "framework/ascii.h"
#include "framework/url.h"

namespace hm::fw {
namespace {

bool is_https(std::string_view url) {
  const auto parsed = parse_url(url);
  // The address must parse, have the scheme "https" as parse_url returns it, and have a non-empty
  // host.
  return parsed && parsed->scheme == "https" && !parsed->host.empty();
}

bool is_redirect(int status) {
  // Other 3xx codes, such as 300 or 304, are not redirects; they reach the sink as final
  // responses.
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// `location` read against `base`, as a browser would (no dot segments are removed).
std::string resolve_location(const std::string& base, const std::string& location) {
  // A colon before any '/', '?' or '#' marks an absolute address, which is returned as it is. In
  // "a/b:c" the colon comes after '/', so it is relative.
  const auto colon = location.find(':');
  const auto first_delimiter = location.find_first_of("/?#");
  if (colon != std::string::npos && colon < first_delimiter) return location;  // absolute
  const auto scheme_end = base.find("://");
  // A base without "://" leaves the location as it is; get() then refuses it unless it is an HTTPS
  // address itself.
  if (scheme_end == std::string::npos) return location;
  if (location.starts_with("//")) return base.substr(0, scheme_end + 1) + location;
  const auto authority_end = base.find_first_of("/?#", scheme_end + 3);
  const std::string origin = base.substr(0, authority_end);
  if (location.starts_with("/")) return origin + location;
  const std::string path_and_rest =
      authority_end == std::string::npos ? "/" : base.substr(authority_end);
  const std::string path = path_and_rest.substr(0, path_and_rest.find_first_of("?#"));
  // An empty location gives the base without its query and fragment.
  if (location.empty()) return origin + path;
  if (location.front() == '?' || location.front() == '#') return origin + path + location;
  return origin + path.substr(0, path.rfind('/') + 1) + location;
}

Error stopped() {
  return Error::make(errc::kPlatform, "the transfer was stopped");
}

// Hands a final response on; takes a redirect's address and ends that transfer instead. Stops
// the transfer once a stop is asked for.
class RedirectCatcher final : public HttpResponseSink {
 public:
  RedirectCatcher(HttpResponseSink& sink, const std::stop_token& stop) : sink_(sink), stop_(stop) {}

  bool on_head(const HttpResponseHead& head) override {
    // This is checked first, so a stop ends a redirect response too.
    if (stop_.stop_requested()) return false;
    if (is_redirect(head.status)) {
      // A redirect without a Location header passes to the sink as the final response.
      if (auto location = head.header("Location")) {
        location_ = std::string(*location);
        // Returning false aborts this fetch. get() then follows the recorded location and ignores
        // fetch's result.
        return false;
      }
    }
    return sink_.on_head(head);
  }
  bool on_chunk(std::span<const uint8_t> chunk) override {
    return !stop_.stop_requested() && sink_.on_chunk(chunk);
  }

  const std::optional<std::string>& location() const { return location_; }

 private:
  HttpResponseSink& sink_;
  // Refers to get()'s stop token, which outlives the catcher made on each pass of the loop.
  const std::stop_token& stop_;
  std::optional<std::string> location_;
};

}  // namespace

std::optional<std::string_view> HttpResponseHead::header(std::string_view name) const {
  // Both sides are lower-cased on each comparison, and the scan returns the first match, so with
  // two Location headers the first one wins.
  const std::string wanted = ascii_lower(name);
  for (const auto& h : headers) {
    if (ascii_lower(h.name) == wanted) return std::string_view(h.value);
  }
  return std::nullopt;
}

Result<void> HttpClientBackend::get(const std::string& url, const std::vector<HttpHeader>& headers,
                                    HttpResponseSink& sink, std::stop_token stop) {
  std::string current = url;
  for (int redirects = 0;; ++redirects) {
    // This check runs on the first address and on every redirect target, so a redirect from HTTPS
    // to HTTP is refused before it is fetched.
    if (!is_https(current)) {
      return Error::make(errc::kRefused, "not an HTTPS address: " + current);
    }
    if (stop.stop_requested()) return stopped();
    RedirectCatcher catcher(sink, stop);
    auto got = fetch(current, headers, catcher, stop);
    // A stop requested during fetch is reported as "stopped" rather than as fetch's own result.
    if (stop.stop_requested()) return stopped();
    if (!catcher.location()) return got;
    // redirects counts the redirects already followed. With max_redirects 10, a redirect answer to
    // the eleventh fetch is refused, and with 0 any redirect is refused. The error names the
    // starting address.
    if (redirects >= config_.max_redirects) {
      return Error::make(errc::kRefused, "more than " + std::to_string(config_.max_redirects) +
                                             " redirects from " + url);
    }
    current = resolve_location(current, *catcher.location());
  }
}

}  // namespace hm::fw
