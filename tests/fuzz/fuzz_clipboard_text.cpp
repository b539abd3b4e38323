// The clipboard's bytes as the selection grab hands them on: cut for the capture page at a
// character boundary, and written into the capture reply as JSON that reads back as the same
// text (bytes that are not UTF-8 become U+FFFD, never a failure).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/json.h"
#include "fuzz_check.h"
#include "main/capture_result.h"
#include "main/truncate_chars.h"

namespace {

bool is_utf8(const std::string& text) {
  try {
    (void)hm::fw::Json(text).dump();
    return true;
  } catch (const hm::fw::Json::exception&) {
    return false;
  }
}

size_t char_count(std::string_view text) {
  size_t n = 0;
  for (const char c : text)
    n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  const size_t limit = size % 64;
  const auto [cut, was_cut] = hm::truncate_chars(text, limit);
  HM_FUZZ_CHECK(text.compare(0, cut.size(), cut) == 0);
  HM_FUZZ_CHECK(was_cut == (cut.size() < text.size()));
  HM_FUZZ_CHECK(char_count(cut) == (was_cut ? limit : char_count(text)));
  // A cut never splits a character: what follows it starts one.
  if (was_cut) HM_FUZZ_CHECK((static_cast<unsigned char>(text[cut.size()]) & 0xC0) != 0x80);

  hm::CaptureResult capture;
  capture.text = text;
  capture.had_selection = true;
  capture.source_app = cut;
  const auto written = hm::serialize_capture_result(capture);
  HM_FUZZ_CHECK(written.ok());
  const auto read = hm::fw::Json::parse(*written, nullptr, /*allow_exceptions=*/false);
  HM_FUZZ_CHECK(read.is_object() && read["text"].is_string());
  if (is_utf8(text)) HM_FUZZ_CHECK(read["text"].get<std::string>() == text);
  return 0;
}
