/*
 * Writes a capture outcome as compact JSON text with its six keys in a fixed order, building the
 * object by string concatenation and letting the JSON library quote only the string values.
 */
#include "main/capture_result.h"

#include <exception>

#include "framework/json.h"

namespace hm {
namespace {

// Bytes that are not UTF-8 become U+FFFD, as everywhere else the shell writes JSON.
std::string json_string(const std::string& text) {
  // An indent of -1 gives compact output, and ensure_ascii false keeps non-ASCII text as raw UTF-8
  // instead of escape sequences.
  return fw::Json(text).dump(-1, ' ', /*ensure_ascii=*/false, fw::Json::error_handler_t::replace);
}

const char* json_bool(bool value) {
  return value ? "true" : "false";
}

}  // namespace

fw::Result<std::string> serialize_capture_result(CaptureResult result) {
  // Any standard exception raised while building the text becomes an invalid-argument error
  // carrying its message.
  try {
    std::string out = "{\"text\":";
    // Absent text is written as JSON null, distinct from an empty string.
    out += result.text ? json_string(*result.text) : "null";
    out += ",\"truncated\":";
    out += json_bool(result.truncated);
    out += ",\"sourceApp\":";
    out += json_string(result.source_app);
    out += ",\"sourceTitle\":";
    out += json_string(result.source_title);
    out += ",\"hadSelection\":";
    out += json_bool(result.had_selection);
    out += ",\"duplicate\":";
    out += json_bool(result.duplicate);
    out += "}";
    return out;
  } catch (const std::exception& e) {
    return fw::Error::make(fw::errc::kInvalidArgument, e.what());
  }
}

}  // namespace hm
