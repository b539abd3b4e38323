/*
 * Turns a raw page message into either a routed command call or an immediate error reply.
 * parse_message expects an outer object whose "request" field holds the call's JSON as a string,
 * and bounds both size and nesting. dispatch_bridge_message refuses calls whose href is not
 * same-origin with the committed page. It hands the rest to the host with a reply function that
 * writes the answer through send.
 */
#include "framework/page_bridge.h"

#include "framework/url.h"

namespace hm::fw {
namespace {

constexpr const char* kMalformed = "malformed page call";
constexpr const char* kTooLarge = "the page call is too large";
constexpr const char* kTooDeep = "the page call nests too deeply";
constexpr const char* kBadId = "the page call's id must be a number or a short string";
constexpr const char* kLongCommand = "the page call's command name is too long";
constexpr const char* kStale =
    "the call came from a document that is not the window's current page";

struct ParsedMessage {
  Json id;                      // null unless the call's id is acceptable
  const char* error = nullptr;  // set when the call is refused unrouted
  std::string href;
  std::string command;
  Json args;
};

// Parses `text`, dropping every container deeper than `kMaxCallNesting` levels and noting that it
// did. The parser keeps its own stack, so no depth of the text reaches the call stack, and
// dropped containers are never built.
Json parse_bounded(std::string_view text, bool& too_deep) {
  return Json::parse(
      text,
      [&too_deep](int depth, Json::parse_event_t event, Json& /*value*/) {
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        // Returning false drops this container from the result; the flag is the only sign that the
        // text was cut.
        if (opens && depth >= kMaxCallNesting) {
          too_deep = true;
          return false;
        }
        return true;
      },
      /*allow_exceptions=*/false);
}

bool acceptable_id(const Json& id) {
  return id.is_number() ||
         (id.is_string() && id.get_ref<const std::string&>().size() <= kMaxCallIdBytes);
}

ParsedMessage parse_message(std::string_view message) {
  ParsedMessage parsed;
  // The error stays kMalformed until every field has passed, so each early return refuses the
  // call.
  parsed.error = kMalformed;
  if (message.size() > kMaxBridgeMessageBytes) {
    parsed.error = kTooLarge;
    return parsed;
  }
  bool too_deep = false;
  const Json outer = parse_bounded(message, too_deep);
  if (too_deep || !outer.is_object()) return parsed;
  auto request = outer.find("request");
  if (request == outer.end() || !request->is_string()) return parsed;
  // The flag is reused: the outer check already returned when it was set, so from here on it
  // reports only the inner call's depth.
  const Json call = parse_bounded(request->get_ref<const std::string&>(), too_deep);
  if (!call.is_object()) return parsed;
  auto id = call.find("id");
  // The id is checked before depth, so a too-deep call with a usable id still gets a reply the
  // page can match. Before this point the reply's id is null.
  if (id == call.end() || !acceptable_id(*id)) {
    parsed.error = kBadId;
    return parsed;
  }
  parsed.id = *id;
  if (too_deep) {
    parsed.error = kTooDeep;
    return parsed;
  }
  auto href = outer.find("href");
  auto command = call.find("command");
  if (href == outer.end() || !href->is_string() || command == call.end() || !command->is_string() ||
      command->get_ref<const std::string&>().empty()) {
    return parsed;
  }
  if (command->get_ref<const std::string&>().size() > kMaxCommandBytes) {
    parsed.error = kLongCommand;
    return parsed;
  }
  parsed.error = nullptr;
  parsed.href = href->get<std::string>();
  parsed.command = command->get<std::string>();
  auto args = call.find("args");
  // A call without args gets an empty object, not null.
  parsed.args = args == call.end() ? Json::object() : *args;
  return parsed;
}

}  // namespace

std::string json_text(const Json& value) {
  // Invalid UTF-8 is replaced rather than thrown, so dumping text from the page does not fail.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string js_string_literal(std::string_view text) {
  return Json(std::string(text))
      .dump(-1, ' ', /*ensure_ascii=*/true, Json::error_handler_t::replace);
}

bool same_origin(std::string_view a, std::string_view b) {
  const auto ua = parse_url(a);
  const auto ub = parse_url(b);
  // An address that does not parse or has no host matches nothing, not even itself.
  if (!ua || !ub || ua->host.empty() || ub->host.empty()) return false;
  return ua->scheme == ub->scheme && ua->host == ub->host && ua->port == ub->port;
}

std::string bridge_reply_text(const Json& id, const Reply& reply) {
  // value_text goes in as text and is not parsed again.
  if (reply.ok && reply.value_text) {
    // Keys in the order a sorted object writes them, with the value's own text spliced in.
    return "{\"id\":" + json_text(id) + ",\"ok\":true,\"value\":" + *reply.value_text + "}";
  }
  Json out = {{"id", id}, {"ok", reply.ok}};
  if (reply.ok) {
    out["value"] = reply.value;
  } else {
    out["error"] = reply.error;
  }
  return json_text(out);
}

std::string event_dispatch_script(const std::string& event, const Json& payload) {
  const Json detail = {{"event", event}, {"payload", payload}};
  // The detail is JSON text wrapped as an ASCII-only string literal, so event.detail on the page
  // is a string, not an object.
  return "document.dispatchEvent(new CustomEvent('harrowmint:event', {detail: " +
         js_string_literal(json_text(detail)) + "}));";
}

void dispatch_bridge_message(std::string_view message, const std::string& committed_url,
                             NativeWindowHost& host, std::function<void(std::string)> send) {
  ParsedMessage parsed = parse_message(message);
  if (parsed.error != nullptr) {
    send(bridge_reply_text(parsed.id, Reply::failure(parsed.error)));
    return;
  }
  if (!same_origin(parsed.href, committed_url)) {
    send(bridge_reply_text(parsed.id, Reply::failure(kStale)));
    return;
  }
  PageCall call;
  call.command = std::move(parsed.command);
  call.args = std::move(parsed.args);
  call.page_url = committed_url;
  // Only accepted calls reach the host. The reply keeps the id and send, so the answer can come
  // later from the host.
  call.reply = [id = std::move(parsed.id), send = std::move(send)](Reply reply) {
    send(bridge_reply_text(id, reply));
  };
  host.on_page_call(std::move(call));
}

}  // namespace hm::fw
