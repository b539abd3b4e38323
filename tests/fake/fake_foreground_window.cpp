/*
 * Plays the front window for tests. Every handle forwards to one shared FakeForegroundWindow, so
 * its counters count calls from all handles, and front_selects turns raw bytes into the result a
 * selection read returns.
 */
#include "fake/fake_foreground_window.h"

#include <utility>

#include "fake/utf8_check.h"

namespace hm::fake {
namespace {

class Handle final : public fw::ForegroundWindowBackend {
 public:
  explicit Handle(FakeForegroundWindow& front) : front_(front) {}
  fw::Result<fw::ForegroundWindowInfo> describe() override { return front_.describe(); }
  bool keyboard_focus_is_ours() override { return front_.keyboard_focus_is_ours(); }
  fw::Result<std::optional<std::string>> read_front_selection() override {
    return front_.read_front_selection();
  }
  bool front_is_terminal() override { return front_.front_is_terminal(); }

 private:
  FakeForegroundWindow& front_;
};

}  // namespace

void FakeForegroundWindow::front_selects(std::string bytes) {
  // Any bytes that are not UTF-8 make every later read return the error, until front_selects is
  // called again.
  if (is_utf8(bytes)) {
    front_selection = std::optional(std::move(bytes));
  } else {
    front_selection = fw::Error::make(fw::errc::kPlatform, "PRIMARY text is not valid UTF-8");
  }
}

std::unique_ptr<fw::ForegroundWindowBackend> FakeForegroundWindow::open_handle() {
  return std::make_unique<Handle>(*this);
}

}  // namespace hm::fake
