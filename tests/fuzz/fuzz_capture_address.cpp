// The capture address builder: for any captured text and source names the address parses as
// the capture page of the web origin, with nothing after it but its own query, and each
// parameter decodes back to what went in (the text cut at a character boundary, 2,000
// characters at most).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/build_config.h"
#include "framework/url.h"
#include "fuzz_check.h"
#include "main/capture_address.h"

namespace {

// Only upper-case digits count, so a lower-case escape makes percent_decode refuse the value and
// the check fails.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // the builder writes upper-case digits only
}

// A query value as the builder writes it: unreserved bytes and %XX, nothing else.
std::optional<std::string> percent_decode(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '%') {
      // Fewer than three characters left, counting the '%', means a cut-off escape.
      if (value.size() - i < 3) return std::nullopt;
      const int hi = hex_value(value[i + 1]);
      const int lo = hex_value(value[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // For example, "%2F" gives 2*16+15 = 47.
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(c);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

size_t char_count(std::string_view text) {
  size_t n = 0;
  for (const char c : text)
    n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  hm::CaptureResult capture;
  capture.truncated = data.ConsumeBool();
  capture.had_selection = data.ConsumeBool();
  capture.duplicate = data.ConsumeBool();
  capture.source_app = data.ConsumeRandomLengthString(400);
  capture.source_title = data.ConsumeRandomLengthString(400);
  // When the bool is false, text stays unset, so the expected list below has no initialText.
  if (data.ConsumeBool()) capture.text = data.ConsumeRemainingBytesAsString();

  const std::string url = hm::capture_url(capture);
  const auto parsed = hm::fw::parse_url(url);
  const auto origin = hm::fw::parse_url(hm::build::kWebOrigin);
  // Both the built address and the origin must parse before their parts can be compared.
  HM_FUZZ_CHECK(parsed && origin);
  HM_FUZZ_CHECK(parsed->scheme == origin->scheme && parsed->host == origin->host &&
                parsed->port == origin->port);
  HM_FUZZ_CHECK(parsed->path == "/capture" && !parsed->fragment && parsed->query);

  std::vector<std::pair<std::string, std::string>> params;
  std::string_view query = *parsed->query;
  // Splits on every '&'. Each piece, including an empty one, must hold '=' and a decodable value,
  // so a stray '&' fails the check.
  while (true) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const size_t eq = pair.find('=');
    HM_FUZZ_CHECK(eq != std::string_view::npos);
    const auto value = percent_decode(pair.substr(eq + 1));
    HM_FUZZ_CHECK(value.has_value());
    params.emplace_back(std::string(pair.substr(0, eq)), *value);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }

  const auto flag = [](bool v) { return std::string(v ? "true" : "false"); };
  std::vector<std::pair<std::string, std::string>> expected = {{"source", "desktop"}};
  if (capture.text) {
    // The cut is taken from the second parameter so that the checks can learn where the builder
    // cut. The final comparison then confirms that it sits there under the name initialText.
    const std::string& cut = params.size() > 1 ? params[1].second : std::string();
    HM_FUZZ_CHECK(capture.text->compare(0, cut.size(), cut) == 0);
    HM_FUZZ_CHECK(char_count(cut) <= 2000);
    // A cut shorter than the text must stop exactly at the limit. Text of 2,500 characters keeps
    // 2,000, while text of 1,500 characters keeps all of them.
    if (cut.size() < capture.text->size()) HM_FUZZ_CHECK(char_count(cut) == 2000);
    expected.emplace_back("initialText", cut);
  }
  expected.emplace_back("sourceApp", capture.source_app);
  expected.emplace_back("sourceTitle", capture.source_title);
  expected.emplace_back("hadSelection", flag(capture.had_selection));
  expected.emplace_back("duplicate", flag(capture.duplicate));
  expected.emplace_back("truncated", flag(capture.truncated));
  // The names, values and their order must all match exactly.
  HM_FUZZ_CHECK(params == expected);
  return 0;
}
