#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "framework/command.h"
#include "framework/json.h"
#include "framework/native_window.h"

namespace hm::fw {

// The native half of the page bridge, the same for every backend.
//
// A backend's bridge script runs in a script world of its own in the top-level document, where
// the page cannot reach it. It takes each call that the page-side API sends (the JSON text
// {id, command, args}), wraps it as {"href": <the document's address as the bridge's world sees
// it>, "request": <the page's text>} and posts that to the native side. Every posted message is
// answered exactly once with the JSON text {id, ok, value | error}, refusals included.
//
// What a page sends is bounded before anything is built from it: a message longer than
// `kMaxBridgeMessageBytes` is not parsed; a call that nests deeper than `kMaxCallNesting` (the
// call object is the first level) or whose `id` is not a number or a string of at most
// `kMaxCallIdBytes` bytes is refused, and so is a `command` longer than `kMaxCommandBytes`, far
// beyond any command's name (a refusal names the command, so it would repeat the page's text). A
// reply repeats only an `id` that passed that test, so no reply, and no later copy or serialisation
// of a call, walks a structure of the page's choosing. A bridge script refuses an oversize call
// itself, before posting it.

inline constexpr std::size_t kMaxBridgeMessageBytes = 1024 * 1024;
inline constexpr int kMaxCallNesting = 32;
inline constexpr std::size_t kMaxCallIdBytes = 64;
inline constexpr std::size_t kMaxCommandBytes = 128;

// Handles one posted message. A message that breaks the bounds above, or that is not
// {href, request} with a request of {id, command[, args]}, is refused without being routed; an
// absent `args` reads as an empty object. A message whose stamped address is not of the same origin
// as `committed_url` (the address of the view's last committed top-level load) is refused without
// being routed: it comes from a document that the view has left, or from a load that has not
// committed yet. Otherwise the call goes to `host` with `committed_url` as its page address.
// `send` receives the reply text exactly once, on the thread the reply is made on.
void dispatch_bridge_message(std::string_view message, const std::string& committed_url,
                             NativeWindowHost& host, std::function<void(std::string)> send);

// The reply text for the call with `id`.
std::string bridge_reply_text(const Json& id, const Reply& reply);

// A script that hands `event` with `payload` to the page-side API's listeners.
std::string event_dispatch_script(const std::string& event, const Json& payload);

// Whether two absolute addresses share scheme, host and port. An address that does not parse
// as one with a host (about:blank, data:) matches nothing.
bool same_origin(std::string_view a, std::string_view b);

// `text` as a JavaScript string literal in double quotes, every character outside printable
// ASCII escaped (U+2028 and U+2029 included), so it can be spliced into a script. Invalid UTF-8
// becomes U+FFFD.
std::string js_string_literal(std::string_view text);

// JSON text of `value`; invalid UTF-8 in strings becomes U+FFFD instead of throwing.
std::string json_text(const Json& value);

}  // namespace hm::fw
