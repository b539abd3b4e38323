#include "main/capture_result.h"

namespace hm {

fw::Json serialize_capture_result(const CaptureResult& result) {
  fw::Json json = fw::Json::object();
  json["text"] = result.text ? fw::Json(*result.text) : fw::Json(nullptr);
  json["truncated"] = result.truncated;
  json["sourceApp"] = result.source_app;
  json["sourceTitle"] = result.source_title;
  json["hadSelection"] = result.had_selection;
  json["duplicate"] = result.duplicate;
  return json;
}

}  // namespace hm
