/*
 * Collects one HTTP response body in memory, stopping the transfer as soon as the status, the
 * announced length or the received total rules it out.
 */
#include "framework/update/body_collector.h"

#include "framework/update/updater.h"

namespace hm::fw {

BodyCollector::BodyCollector(size_t limit, Progress progress)
    : limit_(limit), progress_(std::move(progress)) {}

bool BodyCollector::on_head(const HttpResponseHead& head) {
  status_ = head.status;
  if (!success_status()) return false;
  if (auto length = head.header("Content-Length")) announced_ = parse_content_length(*length);
  if (announced_ && *announced_ > limit_) {
    over_limit_ = true;
    return false;
  }
  return true;
}

bool BodyCollector::on_chunk(std::span<const uint8_t> chunk) {
  // Progress is reported before the limit check, so a rejected chunk is reported too.
  if (progress_) progress_(chunk.size(), announced_);
  // body_ never exceeds limit_, so the subtraction cannot wrap.
  if (chunk.size() > limit_ - body_.size()) {
    over_limit_ = true;
    return false;
  }
  body_.insert(body_.end(), chunk.begin(), chunk.end());
  return true;
}

}  // namespace hm::fw
