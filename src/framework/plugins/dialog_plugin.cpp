#include "framework/plugins/dialog_plugin.h"

#include <memory>

#include "framework/app.h"
#include "framework/main_thread.h"
#include "framework/platform.h"

namespace hm::fw {

Result<void> DialogPlugin::setup(App& app) {
  // A system without this facility still runs; callers get the "unavailable" error.
  app.manage(DialogFacility(app.platform().create_dialogs()));
  return ok();
}

void ask_yes_no(App& app, YesNoQuestion question, std::function<void(bool yes)> on_answer) {
  // The answer leaves the backend's thread at once: the caller may wait for main-thread work.
  std::weak_ptr<AppCore> weak = app.core();
  auto deliver = [weak, on_answer = std::move(on_answer)](bool yes) {
    if (auto core = weak.lock()) {
      App(core).runtime().spawn([on_answer, yes] { on_answer(yes); });
    }
  };
  // The backend shows it on the main thread, where its widgets live.
  run_on_main(app.loop(), [weak, question = std::move(question), deliver] {
    auto core = weak.lock();
    if (!core) return;  // the program is ending: nobody is left to answer
    App handle(core);
    auto* dialogs = handle.try_state<DialogFacility>();
    auto backend =
        dialogs != nullptr ? dialogs->get() : Result<DialogBackend*>(unavailable("dialogs"));
    if (!backend) {
      drop_error(backend, "a question that cannot be shown counts as no");
      deliver(false);
      return;
    }
    auto shown = (*backend)->ask_yes_no(question, deliver);
    if (!shown) {
      drop_error(shown, "a question that cannot be shown counts as no");
      deliver(false);
    }
  });
}

}  // namespace hm::fw
