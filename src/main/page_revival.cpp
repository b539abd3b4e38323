#include "main/page_revival.h"

#include <memory>
#include <optional>

namespace hm {

void revive_page_after_process_failure(fw::Window window) {
  const std::weak_ptr<fw::WindowCore> weak = window.core();
  // The commit count at the last reload: a failure before the next commit would loop.
  auto reloaded_at = std::make_shared<std::optional<uint64_t>>();
  window.on_web_process_failed([weak, reloaded_at](const fw::WebProcessFailure& /*failure*/) {
    auto core = weak.lock();
    if (!core) return;
    if (*reloaded_at == core->commit_count()) return;
    fw::Window live(core);
    auto address = live.url();
    if (!address || address->empty()) {
      fw::drop_error(address, "no page to load again; the window's next navigation brings one");
      return;
    }
    *reloaded_at = core->commit_count();
    fw::drop_error(live.navigate(*address), "the window's next navigation brings its page back");
  });
}

}  // namespace hm
