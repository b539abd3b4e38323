/*
 * Guarantees one reply per call: resolve, reject and the destructor all go through send, which
 * marks the responder replied before it calls the sink.
 */
#include "framework/command.h"

namespace hm::fw {

Responder::Responder(std::function<void(Reply)> sink) : sink_(std::move(sink)) {}

Responder::Responder(Responder&& other) noexcept
    : sink_(std::move(other.sink_)), replied_(other.replied_) {
  // Marking the moved-from responder as replied keeps its destructor from sending a second reply.
  other.replied_ = true;
}

Responder::~Responder() {
  if (!replied_) send(Reply::failure("the command ended without a reply"));
}

void Responder::resolve(Json value) {
  send(Reply::value_of(std::move(value)));
}

void Responder::resolve_json_text(std::string text) {
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    send(Reply::failure("the reply is not JSON"));
    return;
  }
  Reply reply = Reply::value_of(std::move(value));
  // The original text is kept beside the parsed value so that the page receives it with its key
  // order.
  reply.value_text = std::move(text);
  send(std::move(reply));
}

void Responder::reject(std::string error) {
  send(Reply::failure(std::move(error)));
}

void Responder::send(Reply reply) {
  if (replied_) return;
  // Set before the sink runs, so a sink that re-enters cannot send twice.
  replied_ = true;
  if (sink_) sink_(std::move(reply));
}

}  // namespace hm::fw
