#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.h"

namespace hm::fw {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpResponseHead {
  int status = 0;
  std::vector<HttpHeader> headers;  // of the final response, after redirects

  // The first header of that name (ASCII case-insensitive).
  std::optional<std::string_view> header(std::string_view name) const;
};

// Receives one response: the head once, then the body in chunks. Returning false aborts the
// transfer.
class HttpResponseSink {
 public:
  virtual ~HttpResponseSink() = default;
  virtual bool on_head(const HttpResponseHead& head) = 0;
  virtual bool on_chunk(std::span<const uint8_t> chunk) = 0;
};

struct HttpClientConfig {
  std::string user_agent;
  int max_redirects = 10;
};

// A GET client for the update feed. HTTPS only, redirects to HTTPS only and at most
// `max_redirects` of them, certificate and host name checks always on; the system's trust store
// (a test build may add one CA file when it is configured). A connection that cannot be made,
// or a transfer that stalls, ends with an error. Any thread; get() blocks the calling thread,
// and the sink is called on that thread.
//
// The address and redirect rules and the stop are kept here, for every backend; a backend
// makes single requests (fetch) and checks certificates.
class HttpClientBackend {
 public:
  explicit HttpClientBackend(HttpClientConfig config) : config_(std::move(config)) {}
  virtual ~HttpClientBackend() = default;

  // A transport error, or the sink's abort, is an error; an address that is not HTTPS, or a
  // redirect elsewhere or beyond the limit, is refused ("refused") before it is asked. When
  // `stop` is requested the transfer ends soon after, with a "platform" error.
  Result<void> get(const std::string& url, const std::vector<HttpHeader>& headers,
                   HttpResponseSink& sink, std::stop_token stop);

  const HttpClientConfig& config() const { return config_; }

 protected:
  // One request to `url`, an HTTPS address, following no redirect: the head of whatever the
  // server answers goes to the sink, a redirect's too. Watches `stop` while it waits.
  virtual Result<void> fetch(const std::string& url, const std::vector<HttpHeader>& headers,
                             HttpResponseSink& sink, std::stop_token stop) = 0;

 private:
  HttpClientConfig config_;
};

}  // namespace hm::fw
