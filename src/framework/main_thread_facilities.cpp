/*
 * Wraps each facility backend in a decorator that owns it. Each call first runs expect_main_thread
 * with the entry point's qualified name, then forwards unchanged to the wrapped backend. The
 * on_main_only overloads choose the wrapper by backend type. Where thread checks are compiled out,
 * every wrapper is a plain forward. Callbacks such as on_answer and on_event pass through as
 * given; the thread they later run on is left to the inner backend.
 */
#include "framework/main_thread_facilities.h"

#include "framework/main_thread.h"

namespace hm::fw {
namespace {

// Clipboard reads, writes and clears are each checked, then forwarded; results and errors return
// from the inner backend unchanged.
class CheckedClipboard final : public ClipboardBackend {
 public:
  CheckedClipboard(EventLoop& loop, std::unique_ptr<ClipboardBackend> inner)
      : loop_(loop), inner_(std::move(inner)) {}
  Result<std::optional<std::string>> read_text() override {
    // With checks on, a wrong thread aborts here, before the clipboard is touched.
    expect_main_thread(loop_, "ClipboardBackend::read_text");
    return inner_->read_text();
  }
  Result<void> write_text(const std::string& text) override {
    expect_main_thread(loop_, "ClipboardBackend::write_text");
    return inner_->write_text(text);
  }
  Result<void> clear() override {
    expect_main_thread(loop_, "ClipboardBackend::clear");
    return inner_->clear();
  }

 private:
  // Held by reference, so the loop must outlive the wrapper.
  EventLoop& loop_;
  std::unique_ptr<ClipboardBackend> inner_;
};

// Only asking the question is checked; on_answer reaches the inner backend as it is.
class CheckedDialogs final : public DialogBackend {
 public:
  CheckedDialogs(EventLoop& loop, std::unique_ptr<DialogBackend> inner)
      : loop_(loop), inner_(std::move(inner)) {}
  Result<void> ask_yes_no(const YesNoQuestion& question,
                          std::function<void(bool yes)> on_answer) override {
    expect_main_thread(loop_, "DialogBackend::ask_yes_no");
    return inner_->ask_yes_no(question, std::move(on_answer));
  }

 private:
  EventLoop& loop_;
  std::unique_ptr<DialogBackend> inner_;
};

// Even the plain bool queries are checked: they have no error value, so a wrong thread can only
// stop the program.
class CheckedForegroundWindow final : public ForegroundWindowBackend {
 public:
  CheckedForegroundWindow(EventLoop& loop, std::unique_ptr<ForegroundWindowBackend> inner)
      : loop_(loop), inner_(std::move(inner)) {}
  Result<ForegroundWindowInfo> describe() override {
    expect_main_thread(loop_, "ForegroundWindowBackend::describe");
    return inner_->describe();
  }
  bool keyboard_focus_is_ours() override {
    expect_main_thread(loop_, "ForegroundWindowBackend::keyboard_focus_is_ours");
    return inner_->keyboard_focus_is_ours();
  }
  Result<std::optional<std::string>> read_front_selection() override {
    expect_main_thread(loop_, "ForegroundWindowBackend::read_front_selection");
    return inner_->read_front_selection();
  }
  bool front_is_terminal() override {
    expect_main_thread(loop_, "ForegroundWindowBackend::front_is_terminal");
    return inner_->front_is_terminal();
  }

 private:
  EventLoop& loop_;
  std::unique_ptr<ForegroundWindowBackend> inner_;
};

// is_registered is const yet still checks, because expect_main_thread only reads the loop.
class CheckedGlobalShortcuts final : public GlobalShortcutBackend {
 public:
  CheckedGlobalShortcuts(EventLoop& loop, std::unique_ptr<GlobalShortcutBackend> inner)
      : loop_(loop), inner_(std::move(inner)) {}
  Result<void> register_shortcut(const Shortcut& shortcut,
                                 std::function<void(ShortcutState)> on_event) override {
    expect_main_thread(loop_, "GlobalShortcutBackend::register_shortcut");
    return inner_->register_shortcut(shortcut, std::move(on_event));
  }
  Result<void> unregister_shortcut(const Shortcut& shortcut) override {
    expect_main_thread(loop_, "GlobalShortcutBackend::unregister_shortcut");
    return inner_->unregister_shortcut(shortcut);
  }
  bool is_registered(const Shortcut& shortcut) const override {
    expect_main_thread(loop_, "GlobalShortcutBackend::is_registered");
    return inner_->is_registered(shortcut);
  }

 private:
  EventLoop& loop_;
  std::unique_ptr<GlobalShortcutBackend> inner_;
};

// Press and release are checked separately, so a press on the main thread followed by a release
// elsewhere still stops at the release.
class CheckedKeySimulator final : public KeySimulatorBackend {
 public:
  CheckedKeySimulator(EventLoop& loop, std::unique_ptr<KeySimulatorBackend> inner)
      : loop_(loop), inner_(std::move(inner)) {}
  Result<void> press(SimKey key) override {
    expect_main_thread(loop_, "KeySimulatorBackend::press");
    return inner_->press(key);
  }
  Result<void> release(SimKey key) override {
    expect_main_thread(loop_, "KeySimulatorBackend::release");
    return inner_->release(key);
  }

 private:
  EventLoop& loop_;
  std::unique_ptr<KeySimulatorBackend> inner_;
};

// Menu, tooltip, title and icon pass through by const reference; the wrapper copies none of them.
class CheckedTray final : public TrayBackend {
 public:
  CheckedTray(EventLoop& loop, std::unique_ptr<TrayBackend> inner)
      : loop_(loop), inner_(std::move(inner)) {}
  Result<void> set_menu(const Menu& menu) override {
    expect_main_thread(loop_, "TrayBackend::set_menu");
    return inner_->set_menu(menu);
  }
  Result<void> set_tooltip(const std::string& tooltip) override {
    expect_main_thread(loop_, "TrayBackend::set_tooltip");
    return inner_->set_tooltip(tooltip);
  }
  Result<void> set_title(const std::string& title) override {
    expect_main_thread(loop_, "TrayBackend::set_title");
    return inner_->set_title(title);
  }
  Result<void> set_icon(const RgbaImage& icon) override {
    expect_main_thread(loop_, "TrayBackend::set_icon");
    return inner_->set_icon(icon);
  }

 private:
  EventLoop& loop_;
  std::unique_ptr<TrayBackend> inner_;
};

}  // namespace

// Takes ownership of `backend`, so the caller holds only the checked wrapper.
std::unique_ptr<ClipboardBackend> on_main_only(EventLoop& loop,
                                               std::unique_ptr<ClipboardBackend> backend) {
  return std::make_unique<CheckedClipboard>(loop, std::move(backend));
}
std::unique_ptr<DialogBackend> on_main_only(EventLoop& loop,
                                            std::unique_ptr<DialogBackend> backend) {
  return std::make_unique<CheckedDialogs>(loop, std::move(backend));
}
std::unique_ptr<ForegroundWindowBackend> on_main_only(
    EventLoop& loop, std::unique_ptr<ForegroundWindowBackend> backend) {
  return std::make_unique<CheckedForegroundWindow>(loop, std::move(backend));
}
std::unique_ptr<GlobalShortcutBackend> on_main_only(
    EventLoop& loop, std::unique_ptr<GlobalShortcutBackend> backend) {
  return std::make_unique<CheckedGlobalShortcuts>(loop, std::move(backend));
}
std::unique_ptr<KeySimulatorBackend> on_main_only(EventLoop& loop,
                                                  std::unique_ptr<KeySimulatorBackend> backend) {
  return std::make_unique<CheckedKeySimulator>(loop, std::move(backend));
}
std::unique_ptr<TrayBackend> on_main_only(EventLoop& loop, std::unique_ptr<TrayBackend> backend) {
  return std::make_unique<CheckedTray>(loop, std::move(backend));
}

}  // namespace hm::fw
