/*
 * Keeps one script message's reply and its JavaScript context alive with references of its own,
 * answers at most once by wrapping the text as a string value, and releases both references on the
 * main thread, posting the release to the loop when destroyed on another thread.
 */
#include "platform/gtk/script_reply.h"

#include <webkit2/webkit2.h>

namespace hm::gtk {

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context, fw::EventLoop& loop)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(static_cast<JSCContext*>(g_object_ref(context))),
      loop_(loop) {}

ScriptReply::~ScriptReply() {
  WebKitScriptMessageReply* reply = reply_;
  JSCContext* context = context_;
  auto release = [reply, context] {
    if (reply != nullptr) webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  };
  if (loop_.is_main_thread()) {
    release();
  } else {
    loop_.post(release);
  }
}

void ScriptReply::send(const std::string& text) {
  if (reply_ == nullptr) return;
  JSCValue* value = jsc_value_new_string(context_, text.c_str());
  webkit_script_message_reply_return_value(reply_, value);
  g_object_unref(value);
  // Nulling the reply after answering makes later sends return at once and the destructor skip the
  // reply, leaving only the context to release.
  webkit_script_message_reply_unref(reply_);
  reply_ = nullptr;
}

}  // namespace hm::gtk
