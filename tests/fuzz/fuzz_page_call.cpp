// A page's posted message through the bridge's envelope check, then its arguments through the
// command argument readers. Every message gets exactly one answer: a refusal that is a reply
// object, or one routed call within the bounds the bridge promises, whose reply comes back with
// its value intact. The readers accept a value exactly when it has the type they name.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/command_args.h"
#include "framework/native_window.h"
#include "framework/page_bridge.h"
#include "fuzz_check.h"

namespace {

using hm::fw::Json;

constexpr const char* kCommittedUrl = "http://127.0.0.1:47311/app/";

class RecordingHost : public hm::fw::NativeWindowHost {
 public:
  void on_window_event(hm::fw::WindowEvent& /*event*/) override {}
  void on_page_call(hm::fw::PageCall call) override { calls.push_back(std::move(call)); }
  void on_page_committed(const std::string& /*url*/) override {}
  void on_web_process_failed(const hm::fw::WebProcessFailure& /*failure*/) override {}
  std::vector<hm::fw::PageCall> calls;
};

int depth(const Json& value) {
  if (!value.is_structured()) return 0;
  int deepest = 0;
  for (const auto& item : value) {
    const int d = depth(item);
    if (d > deepest) deepest = d;
  }
  return deepest + 1;
}

// A reply as the page reads it: an object with an acceptable id (or null) and `ok`.
Json check_reply_text(const std::string& text) {
  const Json reply = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  HM_FUZZ_CHECK(reply.is_object());
  HM_FUZZ_CHECK(reply.contains("id") && reply.contains("ok") && reply["ok"].is_boolean());
  const Json& id = reply["id"];
  HM_FUZZ_CHECK(id.is_null() || id.is_number() ||
                (id.is_string() && id.get<std::string>().size() <= hm::fw::kMaxCallIdBytes));
  if (reply["ok"].get<bool>()) {
    HM_FUZZ_CHECK(reply.contains("value"));
  } else {
    HM_FUZZ_CHECK(reply.contains("error") && reply["error"].is_string());
  }
  return reply;
}

void check_readers(const hm::fw::InvokeRequest& request, const std::string& key) {
  const bool object = request.args.is_object();
  const Json* value = nullptr;
  if (object) {
    auto it = request.args.find(key);
    if (it != request.args.end() && !it->is_null()) value = &*it;
  }

  const auto text = hm::fw::optional_text_arg(request, key);
  HM_FUZZ_CHECK(text.ok() == (object && (value == nullptr || value->is_string())));
  if (text.ok()) HM_FUZZ_CHECK(text->has_value() == (value != nullptr));
  if (text.ok() && value) HM_FUZZ_CHECK(**text == value->get<std::string>());

  const auto flag = hm::fw::optional_bool_arg(request, key);
  HM_FUZZ_CHECK(flag.ok() == (object && (value == nullptr || value->is_boolean())));
  if (flag.ok() && value) HM_FUZZ_CHECK(**flag == value->get<bool>());

  const auto required = hm::fw::required_bool_arg(request, key);
  HM_FUZZ_CHECK(required.ok() == (value != nullptr && value->is_boolean()));

  const auto number = hm::fw::optional_int_arg(request, key);
  const bool fits =
      value != nullptr &&
      (value->is_number_unsigned()
           ? value->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
           : value->is_number_integer());
  HM_FUZZ_CHECK(number.ok() == (object && (value == nullptr || fits)));
  if (number.ok() && value) {
    HM_FUZZ_CHECK(Json(**number) == *value);
  }
}

void check_routed(hm::fw::PageCall& call, std::string_view message) {
  HM_FUZZ_CHECK(message.size() <= hm::fw::kMaxBridgeMessageBytes);
  HM_FUZZ_CHECK(!call.command.empty());
  HM_FUZZ_CHECK(call.page_url == kCommittedUrl);
  // The call object is the first level, so its arguments have one level less.
  HM_FUZZ_CHECK(depth(call.args) < hm::fw::kMaxCallNesting);

  hm::fw::InvokeRequest request;
  request.command = call.command;
  request.args = call.args;
  std::vector<std::string> keys = {"text", "enabled", "x"};
  if (call.args.is_object()) {
    for (const auto& item : call.args.items()) {
      if (keys.size() >= 8) break;
      keys.push_back(item.key());
    }
  }
  for (const auto& key : keys)
    check_readers(request, key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view message(reinterpret_cast<const char*>(bytes), size);
  RecordingHost host;
  std::vector<std::string> sent;
  hm::fw::dispatch_bridge_message(message, kCommittedUrl, host,
                                  [&sent](std::string text) { sent.push_back(std::move(text)); });

  if (host.calls.empty()) {
    HM_FUZZ_CHECK(sent.size() == 1);
    HM_FUZZ_CHECK(!check_reply_text(sent[0])["ok"].get<bool>());
  } else {
    HM_FUZZ_CHECK(host.calls.size() == 1 && sent.empty());
    hm::fw::PageCall& call = host.calls[0];
    check_routed(call, message);
    const Json args = call.args;
    call.reply(hm::fw::Reply::value_of(args));
    HM_FUZZ_CHECK(sent.size() == 1);
    const Json reply = check_reply_text(sent[0]);
    HM_FUZZ_CHECK(reply["ok"].get<bool>() && reply["value"] == args);
  }

  // The same bytes spliced into a script stay one printable ASCII string literal.
  const std::string literal = hm::fw::js_string_literal(message);
  HM_FUZZ_CHECK(literal.size() >= 2 && literal.front() == '"' && literal.back() == '"');
  for (const char c : literal)
    HM_FUZZ_CHECK(c >= 0x20 && c < 0x7f);
  return 0;
}
