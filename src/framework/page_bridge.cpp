#include "framework/page_bridge.h"

#include <optional>

#include "framework/url.h"

namespace hm::fw {
namespace {

constexpr const char* kMalformed = "malformed page call";
constexpr const char* kStale =
    "the call came from a document that is not the window's current page";

struct ParsedMessage {
  Json id;  // null until known
  std::optional<std::string> href;
  std::optional<std::string> command;
  Json args;
};

ParsedMessage parse_message(std::string_view message) {
  ParsedMessage parsed;
  const Json outer = Json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!outer.is_object()) return parsed;
  auto href = outer.find("href");
  auto request = outer.find("request");
  if (request == outer.end() || !request->is_string()) return parsed;
  const Json call = Json::parse(request->get<std::string>(), nullptr, false);
  if (!call.is_object()) return parsed;
  if (auto id = call.find("id"); id != call.end()) parsed.id = *id;
  if (href != outer.end() && href->is_string()) parsed.href = href->get<std::string>();
  if (auto command = call.find("command");
      command != call.end() && command->is_string() && !command->get<std::string>().empty()) {
    parsed.command = command->get<std::string>();
  }
  auto args = call.find("args");
  parsed.args = args == call.end() ? Json::object() : *args;
  return parsed;
}

}  // namespace

std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string js_string_literal(std::string_view text) {
  return Json(std::string(text))
      .dump(-1, ' ', /*ensure_ascii=*/true, Json::error_handler_t::replace);
}

bool same_origin(std::string_view a, std::string_view b) {
  const auto ua = parse_url(a);
  const auto ub = parse_url(b);
  if (!ua || !ub || ua->host.empty() || ub->host.empty()) return false;
  return ua->scheme == ub->scheme && ua->host == ub->host && ua->port == ub->port;
}

std::string bridge_reply_text(const Json& id, const Reply& reply) {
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
  return "document.dispatchEvent(new CustomEvent('harrowmint:event', {detail: " +
         js_string_literal(json_text(detail)) + "}));";
}

void dispatch_bridge_message(std::string_view message, const std::string& committed_url,
                             NativeWindowHost& host, std::function<void(std::string)> send) {
  ParsedMessage parsed = parse_message(message);
  if (!parsed.href || !parsed.command) {
    send(bridge_reply_text(parsed.id, Reply::failure(kMalformed)));
    return;
  }
  if (!same_origin(*parsed.href, committed_url)) {
    send(bridge_reply_text(parsed.id, Reply::failure(kStale)));
    return;
  }
  PageCall call;
  call.command = std::move(*parsed.command);
  call.args = std::move(parsed.args);
  call.page_url = committed_url;
  call.reply = [id = std::move(parsed.id), send = std::move(send)](Reply reply) {
    send(bridge_reply_text(id, reply));
  };
  host.on_page_call(std::move(call));
}

}  // namespace hm::fw
