// The preferences file reader: any bytes are accepted or refused, and what is accepted comes
// back unchanged through the writer. A record built from the same bytes also survives a write
// and a read.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/json.h"
#include "fuzz_check.h"
#include "main/desktop_prefs_record.h"

namespace {

bool is_utf8(const std::string& text) {
  try {
    (void)hm::fw::Json(text).dump();
    return true;
  } catch (const hm::fw::Json::exception&) {
    return false;  // the writer puts U+FFFD in its place, so it cannot come back as it was
  }
}

void check_round_trip(const hm::DesktopPrefs& prefs) {
  const std::string written = hm::serialize_prefs(prefs);
  const auto read = hm::parse_prefs(written);
  HM_FUZZ_CHECK(read.has_value());
  HM_FUZZ_CHECK(*read == prefs);
  HM_FUZZ_CHECK(hm::serialize_prefs(*read) == written);
}

hm::DesktopPrefs record_from(FuzzedDataProvider& data) {
  hm::DesktopPrefs prefs;
  prefs.autostart_asked = data.ConsumeBool();
  prefs.pill_visible = data.ConsumeBool();
  if (data.ConsumeBool()) prefs.pill_x = data.ConsumeIntegral<int32_t>();
  if (data.ConsumeBool()) prefs.pill_y = data.ConsumeIntegral<int32_t>();
  prefs.stop_reminders_enabled = data.ConsumeBool();
  prefs.stop_alerts_fired_30m = data.ConsumeBool();
  prefs.stop_alerts_fired_stop = data.ConsumeBool();
  if (data.ConsumeBool()) prefs.stop_alerts_day = data.ConsumeRemainingBytesAsString();
  return prefs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  if (const auto prefs = hm::parse_prefs(text)) check_round_trip(*prefs);

  FuzzedDataProvider data(bytes, size);
  const hm::DesktopPrefs built = record_from(data);
  if (!built.stop_alerts_day || is_utf8(*built.stop_alerts_day)) check_round_trip(built);
  return 0;
}
