#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/clock.h"
#include "framework/facilities/clipboard.h"

namespace hm::fake {

// The system clipboard: one per fake platform, shared by every handle made from it. Records
// each access, can be kept busy for a number of accesses, and can play an application that
// copies its selection some time after it received Ctrl+C. As on a real desktop, a text that a
// handle wrote is offered by that handle: it leaves the clipboard when the handle goes. Texts are
// UTF-8 both ways, as in the GTK backend: `text` set to anything else stands for another
// program's text that cannot be read.
class FakeClipboard final : public fw::ClipboardBackend {
 public:
  explicit FakeClipboard(const fw::Clock& clock) : clock_(clock) {}

  fw::Result<std::optional<std::string>> read_text() override;
  fw::Result<void> write_text(const std::string& text) override;
  fw::Result<void> clear() override;

  // A handle onto this clipboard, as the platform hands it out.
  std::unique_ptr<fw::ClipboardBackend> open_handle();
  // Called by a handle: its write made it the owner; it is going away.
  void owned_by(const void* handle) { owner_ = handle; }
  void handle_gone(const void* handle);

  // The application in front copies `text` (none: it copies nothing) `delay` after Ctrl+C.
  void copy_on_ctrl_c(std::optional<std::string> copied, fw::Clock::Duration delay = {});
  // Called by the key simulator when "c" goes down while Ctrl is held.
  void ctrl_c_pressed();

  std::optional<std::string> text;  // the clipboard's text; none when it holds none
  bool picture = false;             // it also holds a picture (gone with any write or empty)
  int busy_accesses = 0;            // this many accesses fail as if another program held it
  std::vector<std::string> log;     // "read", "write <text>", "clear"; failures end in " (busy)"
  std::vector<fw::Clock::Instant> access_times;
  std::function<void()> after_access;  // runs after each access

 private:
  fw::Result<void> begin(std::string what);
  void finish();
  void deliver_due_copy();

  const fw::Clock& clock_;
  const void* owner_ = nullptr;  // the handle whose text the clipboard holds
  std::optional<std::string> copied_;
  bool copies_ = false;
  fw::Clock::Duration copy_delay_{};
  std::optional<fw::Clock::Instant> copy_due_;
};

}  // namespace hm::fake
