#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/facilities/http_client.h"
#include "framework/facilities/updater.h"

namespace hm::fake {

// One canned answer of the feed.
struct FakeResponse {
  int status = 200;
  std::vector<fw::HttpHeader> headers;
  std::string body;
  std::optional<fw::Error> transport_error = std::nullopt;  // the request fails before any answer
  bool never_answers = false;  // the server takes the request and sends nothing until stopped
};

struct FakeRequest {
  std::string url;
  std::vector<fw::HttpHeader> headers;
  std::string user_agent;
};

// The network as the update facility sees it: answers by address (an unknown address cannot
// be reached), every request recorded, and the installers that were started. Thread-safe.
// Requests come through the framework's client rules (HTTPS only, redirects), as on every
// backend; the feed only answers single requests.
class FakeUpdateFeed {
 public:
  void answer(const std::string& url, FakeResponse response);
  std::vector<FakeRequest> requests() const;
  std::vector<std::vector<uint8_t>> started_installers() const;

  std::optional<fw::Error> launch_error;  // start_installer fails with it (set before use)
  size_t chunk_bytes = 1000;              // bodies arrive in chunks of this size

  std::optional<FakeResponse> respond(FakeRequest request);
  void record_installer(std::vector<uint8_t> package);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, FakeResponse> responses_;
  std::vector<FakeRequest> requests_;
  std::vector<std::vector<uint8_t>> installers_;
};

class FakeHttpClient final : public fw::HttpClientBackend {
 public:
  FakeHttpClient(FakeUpdateFeed& feed, fw::HttpClientConfig config)
      : fw::HttpClientBackend(std::move(config)), feed_(feed) {}

 protected:
  fw::Result<void> fetch(const std::string& url, const std::vector<fw::HttpHeader>& headers,
                         fw::HttpResponseSink& sink, std::stop_token stop) override;

 private:
  FakeUpdateFeed& feed_;
};

class FakeInstallerLauncher final : public fw::InstallerLauncherBackend {
 public:
  explicit FakeInstallerLauncher(FakeUpdateFeed& feed) : feed_(feed) {}
  fw::UpdateTarget target() const override { return {"linux", "x86_64", "run"}; }
  fw::Result<void> start_installer(std::span<const uint8_t> package) override;

 private:
  FakeUpdateFeed& feed_;
};

}  // namespace hm::fake
