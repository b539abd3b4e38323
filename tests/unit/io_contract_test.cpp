// The clipboard, key simulator and foreground window contracts on the in-memory doubles that the
// other unit tests rely on; the same suites run on the GTK backend under Xvfb.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "contract/clipboard_contract.h"
#include "contract/foreground_window_contract.h"
#include "contract/key_simulator_contract.h"
#include "fake/fake_clipboard.h"
#include "fake/fake_foreground_window.h"
#include "fake/fake_key_simulator.h"
#include "fake/virtual_clock.h"

namespace hm::contract {
namespace {

struct FakeDesktop {
  std::unique_ptr<fw::ClipboardBackend> open_clipboard() { return clipboard.open_handle(); }
  fw::Result<std::unique_ptr<fw::KeySimulatorBackend>> open_keys() {
    return keyboard.open_session();
  }
  void settle() {}
  bool key_is_down(fw::SimKey key) { return keyboard.down().count(key) != 0; }
  // The program in front copies 120 ms after Ctrl+C; each pause lets 50 ms pass.
  std::optional<std::string> focused_selection() {
    clipboard.copy_on_ctrl_c("selected words", std::chrono::milliseconds(120));
    return "selected words";
  }
  void wait_for_copy() { clock.advance(std::chrono::milliseconds(50)); }

  fake::VirtualClock clock;
  fake::FakeClipboard clipboard{clock};
  fake::FakeKeySimulator keyboard{clipboard};
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, ClipboardContract, FakeDesktop);

// Another program's text that is not UTF-8 is a failed read, as in the GTK backend.
TEST(FakeClipboardText, NotUtf8FromAnotherProgramIsAFailedRead) {
  FakeDesktop desktop;
  desktop.clipboard.text = "caf\xe9";
  auto read = desktop.open_clipboard()->read_text();
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().code, fw::errc::kPlatform);
}
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, KeySimulatorContract, FakeDesktop);

// The window in front as the tests set it; on this desktop the system keeps a selection apart
// from the clipboard, as X11 does.
struct FakeFront {
  FakeFront() { front.front_selection = std::optional<std::string>(); }
  std::unique_ptr<fw::ForegroundWindowBackend> open() { return front.open_handle(); }
  void front_none() {
    front.answer = fw::Error::make(fw::errc::kPlatform, "no window is active");
    front.focus_ours = false;
    front.terminal = false;
  }
  void front_other(const FrontWindow& window) {
    front.answer = fw::ForegroundWindowInfo{window.title, window.app};
    front.focus_ours = false;
    front.terminal = window.terminal;
  }
  void front_ours() {
    front.answer = fw::ForegroundWindowInfo{"Harrowmint", "harrowmint-desktop"};
    front.focus_ours = true;
    front.terminal = false;
  }
  void own_selection(SelectionOwner owner, const std::string& bytes) {
    if (owner == SelectionOwner::kFront && !front.focus_ours) {
      front.front_selects(bytes);
    } else {
      front.front_selection = std::optional<std::string>();
    }
  }

  fake::FakeForegroundWindow front;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, ForegroundWindowContract, FakeFront);

}  // namespace
}  // namespace hm::contract
