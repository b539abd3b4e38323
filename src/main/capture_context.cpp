#include "main/capture_context.h"

#include "framework/guarded.h"
#include "main/pending_capture.h"

namespace hm {
namespace {

// Fixed texts of the dispatcher; the version is written here, not read from the configuration.
constexpr const char* kSource = "desktop-hotkey";
constexpr const char* kAppVersion = "0.1.13";

}  // namespace

fw::Json capture_context(fw::App& app) {
  std::optional<CaptureResult> capture;
  if (auto* pending = app.try_state<fw::Guarded<PendingCapture>>()) {
    if (auto copy = pending->copy()) capture = std::move(copy->capture);
  }
  // A map sorted by key: the keys go out in byte order.
  fw::Json json = fw::Json::object();
  json["source"] = kSource;
  json["appVersion"] = kAppVersion;
  json["platform"] = kCapturePlatform;
  json["initialText"] = capture && capture->text ? fw::Json(*capture->text) : fw::Json(nullptr);
  json["sourceApp"] = capture ? capture->source_app : "";
  json["sourceTitle"] = capture ? capture->source_title : "";
  json["hadSelection"] = capture && capture->had_selection;
  json["duplicate"] = capture && capture->duplicate;
  // The capture's own truncated flag travels only in the capture window's address.
  json["truncated"] = false;
  return json;
}

}  // namespace hm
