/*
 * Plays the system clipboard for tests. Each Handle forwards to one shared FakeClipboard. Every
 * read, write or clear goes through begin() and finish(), which deliver a copy that Ctrl+C
 * scheduled, record the access, fail it while busy_accesses lasts and run after_access. A write
 * through a handle makes that handle the owner.
 */
#include "fake/fake_clipboard.h"

#include <string_view>
#include <utility>

#include "fake/utf8_check.h"

namespace hm::fake {
namespace {

class Handle final : public fw::ClipboardBackend {
 public:
  explicit Handle(FakeClipboard& system) : system_(system) {}
  ~Handle() override { system_.handle_gone(this); }
  fw::Result<std::optional<std::string>> read_text() override { return system_.read_text(); }
  fw::Result<void> write_text(const std::string& text) override {
    auto written = system_.write_text(text);
    // The clipboard's write has just cleared the owner, so ownership passes to this handle only
    // after a successful write.
    if (written) system_.owned_by(this);
    return written;
  }
  fw::Result<void> clear() override { return system_.clear(); }

 private:
  FakeClipboard& system_;
};

}  // namespace

std::unique_ptr<fw::ClipboardBackend> FakeClipboard::open_handle() {
  return std::make_unique<Handle>(*this);
}

void FakeClipboard::handle_gone(const void* handle) {
  // Only the owner's going empties the clipboard. After a later write or a delivered copy, the
  // owner is another handle or none.
  if (owner_ != handle) return;
  owner_ = nullptr;
  text.reset();
  picture = false;
}

void FakeClipboard::copy_on_ctrl_c(std::optional<std::string> copied, fw::Clock::Duration delay) {
  copied_ = std::move(copied);
  copies_ = copied_.has_value();
  copy_delay_ = delay;
}

void FakeClipboard::ctrl_c_pressed() {
  if (copies_) copy_due_ = clock_.now() + copy_delay_;
}

void FakeClipboard::deliver_due_copy() {
  // A pending copy lands at the first access at or after its due time. If it is due at 100 ms, an
  // access at 99 ms still sees the old text.
  if (!copy_due_ || clock_.now() < *copy_due_) return;
  copy_due_.reset();
  owner_ = nullptr;
  text = copied_;
  picture = false;
}

fw::Result<void> FakeClipboard::begin(std::string what) {
  deliver_due_copy();
  access_times.push_back(clock_.now());
  // With busy_accesses at 2, the next two accesses fail and the third succeeds. The failed ones
  // are still timed and logged.
  if (busy_accesses > 0) {
    --busy_accesses;
    log.push_back(what + " (busy)");
    finish();
    return fw::Error::make(fw::errc::kPlatform, "the clipboard is held by another program");
  }
  log.push_back(std::move(what));
  return fw::ok();
}

void FakeClipboard::finish() {
  if (after_access) after_access();
}

fw::Result<std::optional<std::string>> FakeClipboard::read_text() {
  if (auto open = begin("read"); !open) return open.error();
  std::optional<std::string> out = text;
  finish();
  // finish() has already run, so after_access fires even for a read that fails here.
  if (out && !is_utf8(*out)) {
    return fw::Error::make(fw::errc::kPlatform, "the clipboard's text is not valid UTF-8");
  }
  return out;
}

fw::Result<void> FakeClipboard::write_text(const std::string& written) {
  // Rejected before begin(), so invalid text is neither logged nor timed.
  if (!is_utf8(written)) {
    return fw::Error::make(fw::errc::kInvalidArgument, "the text is not valid UTF-8");
  }
  if (auto open = begin("write " + written); !open) return open;
  owner_ = nullptr;  // a handle that wrote claims it afterwards
  text = written;
  picture = false;
  finish();
  return fw::ok();
}

fw::Result<void> FakeClipboard::clear() {
  if (auto open = begin("clear"); !open) return open;
  owner_ = nullptr;
  text.reset();
  picture = false;
  finish();
  return fw::ok();
}

}  // namespace hm::fake
