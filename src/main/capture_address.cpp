/*
 * Builds the capture page's address from the build's web origin and a fixed path, then appends
 * each field of a capture as a query parameter.
 */
#include "main/capture_address.h"

#include <cstddef>

#include "config/build_config.h"
#include "framework/url.h"
#include "main/truncate_chars.h"

namespace hm {
namespace {

// Cap in characters on the selected text carried in the address; only the cut text (the first
// value of the pair) is used.
constexpr size_t kAddressTextLimit = 2000;

const char* flag(bool value) {
  return value ? "true" : "false";
}

}  // namespace

std::string capture_base_url() {
  return std::string(build::kWebOrigin) + "/capture?source=desktop";
}

std::string capture_url(const CaptureResult& capture) {
  std::string url = capture_base_url();
  // A capture without text leaves initialText out entirely instead of writing it empty.
  if (capture.text) {
    url += "&initialText=" +
           fw::percent_encode(truncate_chars(*capture.text, kAddressTextLimit).first);
  }
  url += "&sourceApp=" + fw::percent_encode(capture.source_app);
  url += "&sourceTitle=" + fw::percent_encode(capture.source_title);
  // Flags go out as the bare words true or false.
  url += std::string("&hadSelection=") + flag(capture.had_selection);
  url += std::string("&duplicate=") + flag(capture.duplicate);
  url += std::string("&truncated=") + flag(capture.truncated);
  return url;
}

}  // namespace hm
