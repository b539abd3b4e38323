#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "framework/facilities/http_client.h"

namespace hm::fw {

// Collects one response body in memory, up to `limit` bytes: a larger announced
// "Content-Length" or a body that grows past the limit aborts the transfer. A status outside
// 200 to 299 aborts it too, before any body is read.
class BodyCollector final : public HttpResponseSink {
 public:
  // Called for each chunk with its length and the announced size, before it is kept.
  using Progress = std::function<void(size_t chunk, std::optional<uint64_t> announced)>;

  explicit BodyCollector(size_t limit, Progress progress = {});

  bool on_head(const HttpResponseHead& head) override;
  bool on_chunk(std::span<const uint8_t> chunk) override;

  int status() const { return status_; }  // 0 until a response arrived
  bool success_status() const { return status_ >= 200 && status_ <= 299; }
  bool over_limit() const { return over_limit_; }
  std::optional<uint64_t> announced_size() const { return announced_; }
  std::vector<uint8_t>& body() { return body_; }

 private:
  size_t limit_;
  Progress progress_;
  int status_ = 0;
  bool over_limit_ = false;
  std::optional<uint64_t> announced_;
  std::vector<uint8_t> body_;
};

}  // namespace hm::fw
