/*
 * Serves canned answers and records traffic for two backends, all behind the feed's one mutex. The
 * HTTP client looks up each request through respond, which logs the request even when no answer
 * exists. It then streams the body to the sink in chunk_bytes pieces and checks the stop token
 * between pieces. The installer launcher either returns launch_error or stores a copy of the
 * package's bytes. Tests read requests and started_installers as copies.
 */
#include "fake/fake_update_feed.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace hm::fake {

void FakeUpdateFeed::answer(const std::string& url, FakeResponse response) {
  std::lock_guard lock(mutex_);
  responses_[url] = std::move(response);
}

std::vector<FakeRequest> FakeUpdateFeed::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::vector<uint8_t>> FakeUpdateFeed::started_installers() const {
  std::lock_guard lock(mutex_);
  return installers_;
}

std::optional<FakeResponse> FakeUpdateFeed::respond(FakeRequest request) {
  std::lock_guard lock(mutex_);
  auto it = responses_.find(request.url);
  // The request is recorded before the lookup result is checked, so a request to an unknown
  // address still shows in requests().
  requests_.push_back(std::move(request));
  if (it == responses_.end()) return std::nullopt;
  // Returned by value, so a later answer() for the same address cannot change a response already
  // being sent.
  return it->second;
}

void FakeUpdateFeed::record_installer(std::vector<uint8_t> package) {
  std::lock_guard lock(mutex_);
  installers_.push_back(std::move(package));
}

fw::Result<void> FakeHttpClient::fetch(const std::string& url,
                                       const std::vector<fw::HttpHeader>& headers,
                                       fw::HttpResponseSink& sink, std::stop_token stop) {
  auto response = feed_.respond({url, headers, config().user_agent});
  if (!response) return fw::Error::make(fw::errc::kPlatform, "could not connect");
  if (response->transport_error) return *response->transport_error;
  const fw::Error stopped = fw::Error::make(fw::errc::kPlatform, "the transfer was stopped");
  if (response->never_answers) {
    std::mutex mutex;
    std::unique_lock lock(mutex);
    // The predicate is never true, so this wait ends only when stop is requested. The local mutex
    // exists only to satisfy the wait.
    std::condition_variable_any().wait(lock, stop, [] { return false; });
    return stopped;
  }
  const fw::Error aborted = fw::Error::make(fw::errc::kRefused, "the receiver ended the transfer");
  // A stop before the head means the sink receives nothing at all.
  if (stop.stop_requested()) return stopped;
  if (!sink.on_head({response->status, response->headers})) return aborted;
  const std::string& body = response->body;
  for (size_t at = 0; at < body.size(); at += feed_.chunk_bytes) {
    if (stop.stop_requested()) return stopped;
    // The last chunk holds the remainder. For example, a 2,500-byte body with chunk_bytes 1000
    // arrives as 1000, 1000 and 500 bytes.
    const size_t n = std::min(feed_.chunk_bytes, body.size() - at);
    if (!sink.on_chunk({reinterpret_cast<const uint8_t*>(body.data() + at), n})) return aborted;
  }
  return fw::ok();
}

fw::Result<void> FakeInstallerLauncher::start_installer(std::span<const uint8_t> package) {
  if (feed_.launch_error) return *feed_.launch_error;
  feed_.record_installer({package.begin(), package.end()});
  return fw::ok();
}

}  // namespace hm::fake
