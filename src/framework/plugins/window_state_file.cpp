/*
 * Reads and writes the window-state file, a JSON object keyed by window label whose values hold
 * size, position and four flags. Reading goes through read_json_file with a 1 MiB cap and keeps
 * only entries whose every field is present, of the right type and in range, skipping the rest.
 * Writing rebuilds the whole object from the map and hands the indented text to write_json_file.
 */
#include "framework/plugins/window_state_file.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "framework/json.h"
#include "framework/json_file.h"

namespace hm::fw {

namespace {

// The file holds a handful of small records; anything far larger is not ours.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

Error file_error(const std::filesystem::path& path, const std::string& what) {
  return Error::make(errc::kPlatform, "window-state file " + path.string() + ": " + what);
}

// Gives the integer at `key` only when it lies in [min, max]; a float such as 640.0, a string or a
// missing key gives nullopt.
std::optional<int64_t> integer_member(const Json& entry, const char* key, int64_t min,
                                      int64_t max) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_number_integer()) return std::nullopt;
  int64_t value = 0;
  // Unsigned values are checked against INT64_MAX before the cast, so 2^64-1 is rejected instead
  // of wrapping to -1.
  if (it->is_number_unsigned()) {
    const auto u = it->get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    value = static_cast<int64_t>(u);
  } else {
    value = it->get<int64_t>();
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::optional<bool> bool_member(const Json& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::optional<WindowStateRecord> parse_record(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  // Width and height must be 1..UINT32_MAX and x, y must fit int32_t, so the casts below cannot
  // truncate; a zero width drops the record.
  constexpr int64_t kMaxSize = std::numeric_limits<uint32_t>::max();
  constexpr int64_t kMinPos = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMaxPos = std::numeric_limits<int32_t>::max();
  const auto width = integer_member(entry, "width", 1, kMaxSize);
  const auto height = integer_member(entry, "height", 1, kMaxSize);
  const auto x = integer_member(entry, "x", kMinPos, kMaxPos);
  const auto y = integer_member(entry, "y", kMinPos, kMaxPos);
  const auto maximized = bool_member(entry, "maximized");
  const auto fullscreen = bool_member(entry, "fullscreen");
  const auto decorated = bool_member(entry, "decorated");
  const auto visible = bool_member(entry, "visible");
  // One bad or absent field drops the whole record, never keeping a partial one.
  if (!width || !height || !x || !y || !maximized || !fullscreen || !decorated || !visible) {
    return std::nullopt;
  }
  WindowStateRecord record;
  record.size = {static_cast<uint32_t>(*width), static_cast<uint32_t>(*height)};
  record.position = {static_cast<int32_t>(*x), static_cast<int32_t>(*y)};
  record.maximized = *maximized;
  record.fullscreen = *fullscreen;
  record.decorated = *decorated;
  record.visible = *visible;
  return record;
}

Json to_json(const WindowStateRecord& r) {
  return Json{{"width", r.size.width},    {"height", r.size.height},  {"x", r.position.x},
              {"y", r.position.y},        {"maximized", r.maximized}, {"fullscreen", r.fullscreen},
              {"decorated", r.decorated}, {"visible", r.visible}};
}

}  // namespace

Result<WindowStateMap> read_window_state_file(const std::filesystem::path& path) {
  auto parse = [&](std::string_view text) -> Result<WindowStateMap> {
    const Json root = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) return file_error(path, "not valid JSON");
    if (!root.is_object()) return file_error(path, "not a JSON object");
    WindowStateMap records;
    for (const auto& [label, entry] : root.items()) {
      // Skipping invalid entries means one damaged window's record does not lose the others.
      if (auto record = parse_record(entry)) records.emplace(label, *record);
    }
    return records;
  };
  auto read = read_json_file(path, kMaxFileBytes, parse);
  if (!read) return read.error();
  // When read_json_file yields no map, the result is an empty map rather than an error.
  return std::move(*read).value_or(WindowStateMap{});
}

Result<void> write_window_state_file(const std::filesystem::path& path,
                                     const WindowStateMap& records) {
  // Starting from an empty object makes an empty map write {} rather than null.
  Json root = Json::object();
  for (const auto& [label, record] : records)
    root[label] = to_json(record);
  return write_json_file(path, root.dump(2) + "\n");
}

}  // namespace hm::fw
