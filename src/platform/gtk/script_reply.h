#pragma once

#include <string>

#include "framework/event_loop.h"

typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _JSCContext JSCContext;

namespace hm::gtk {

// The answer channel of one script message. The reply may be made on any thread; it reaches
// WebKit on the main thread. A channel dropped without an answer lets WebKit answer
// `undefined`, which the bridge script turns into an error for the page.
class ScriptReply {
 public:
  // Main thread. Takes references of its own to `reply` and `context`.
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context, fw::EventLoop& loop);
  ~ScriptReply();
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;

  // Answers with a string value. The first answer counts; later ones are ignored. Main thread.
  void send(const std::string& text);
  fw::EventLoop& loop() const { return loop_; }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  fw::EventLoop& loop_;
};

}  // namespace hm::gtk
