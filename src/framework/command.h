#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/json.h"
#include "framework/page_origin.h"

namespace hm::fw {

// The answer to one page call: a JSON value, or an error text that rejects the page's promise.
struct Reply {
  bool ok = true;
  Json value;         // when ok
  std::string error;  // when not ok
  // When ok and set: `value` as JSON text, sent to the page as written (it keeps its key
  // order, which `value` does not).
  std::optional<std::string> value_text;

  static Reply value_of(Json v) { return Reply{true, std::move(v), {}, std::nullopt}; }
  static Reply failure(std::string text) {
    return Reply{false, nullptr, std::move(text), std::nullopt};
  }
};

// A command call from a page, as a backend hands it over (main thread).
struct PageCall {
  std::string command;
  Json args;  // the JSON object the page passed
  // The committed address of the calling top-level document, as the backend recorded it.
  std::string page_url;
  std::function<void(Reply)> reply;  // the backend's sink; called exactly once by the framework
};

// A page call as the router and the handlers see it.
struct InvokeRequest {
  std::string window_label;
  std::string webview_label;
  PageOrigin origin;
  std::string command;
  Json args;
};

// Sends exactly one reply per call: the first resolve/reject wins, later ones are ignored, and
// a responder dropped without a reply rejects the call, so a page promise never hangs.
class Responder {
 public:
  explicit Responder(std::function<void(Reply)> sink);
  ~Responder();
  Responder(Responder&&) noexcept;
  Responder& operator=(Responder&&) = delete;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  void resolve(Json value);
  // Resolves with a value already written as JSON text; the page receives that text unchanged.
  // Text that does not parse rejects the call.
  void resolve_json_text(std::string text);
  void reject(std::string error);
  bool replied() const { return replied_; }

 private:
  void send(Reply reply);
  std::function<void(Reply)> sink_;
  bool replied_ = false;
};

}  // namespace hm::fw
