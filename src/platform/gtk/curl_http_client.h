#pragma once

#include "framework/facilities/http_client.h"

namespace hm::gtk {

// The update feed's HTTP client over libcurl. Trusts the system store, plus the one CA file a
// test build names when it is configured. A connection that takes over 30 s, or a transfer
// that moves less than one byte per second for 30 s, fails.
class CurlHttpClient final : public fw::HttpClientBackend {
 public:
  explicit CurlHttpClient(fw::HttpClientConfig config);

 protected:
  fw::Result<void> fetch(const std::string& url, const std::vector<fw::HttpHeader>& headers,
                         fw::HttpResponseSink& sink, std::stop_token stop) override;
};

}  // namespace hm::gtk
