#include "main/selection_grab.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#include "framework/guarded.h"
#include "framework/platform.h"
#include "main/last_capture.h"
#include "main/shared_clipboard.h"
#include "main/truncate_chars.h"

namespace hm {
namespace {

constexpr auto kBeforeGrab = std::chrono::milliseconds(200);  // lets the shortcut's keys settle
constexpr auto kFirstRead = std::chrono::milliseconds(180);
constexpr auto kSecondRead = std::chrono::milliseconds(350);  // for applications slow to copy
constexpr size_t kSourceLimit = 200;
constexpr size_t kTruncateLimit = 2000;
constexpr const char* kBlankLine =
    "[harrowmint] capture-selection: key simulation unavailable; opening blank capture\n";

// The clipboard for one grab (or one restore), made on first use and kept.
fw::Result<SharedClipboard::Use> take_clipboard(fw::App& app) {
  auto* shared = app.try_state<SharedClipboard>();
  if (shared == nullptr) return fw::Error::make(fw::errc::kStateMissing, "no shared clipboard");
  return shared->take([&app] { return app.platform().create_clipboard(); });
}

// The clipboard of a use, or why there is none: every access then fails with that.
using Board = fw::Result<fw::ClipboardBackend*>;

Board board_of(const fw::Result<SharedClipboard::Use>& use) {
  return use ? use->clipboard() : Board(use.error());
}

template <class T, class Access>
fw::Result<T> with_clipboard(const Board& board, Access access) {
  if (!board) return board.error();
  return access(**board);
}

std::optional<std::string> read_clipboard(const Board& board) {
  auto text = with_clipboard<std::optional<std::string>>(
      board, [](fw::ClipboardBackend& clipboard) { return clipboard.read_text(); });
  if (!text) return std::nullopt;
  return std::move(text).value();
}

void restore(const Board& board, const std::optional<std::string>& previous, bool copied) {
  if (previous) {
    fw::drop_error(with_clipboard<void>(board,
                                        [&](fw::ClipboardBackend& clipboard) {
                                          return clipboard.write_text(*previous);
                                        }),
                   "the grab goes on without the user's text back");
  } else if (!copied) {
    fw::drop_error(with_clipboard<void>(
                       board, [](fw::ClipboardBackend& clipboard) { return clipboard.clear(); }),
                   "the sentinel may stay on the clipboard");
  }
}

// A text nobody else writes: it tells "nothing was copied" apart from any copied text.
std::string make_sentinel(fw::App& app) {
  const auto since_epoch = app.clock().wall_now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  std::string sentinel(1, '\0');
  sentinel += "harrowmint-grab:";
  sentinel += std::to_string(app.platform().process_id());
  sentinel += ":";
  sentinel += std::to_string(nanos < 0 ? 0 : static_cast<unsigned long long>(nanos));
  return sentinel;
}

// Ctrl+C into the window in front. False when the simulator cannot be made or an event fails;
// the simulator is gone on return either way, so no key stays down.
bool send_copy_keys(fw::App& app) {
  auto made = app.platform().create_key_simulator();
  if (!made) return false;
  std::unique_ptr<fw::KeySimulatorBackend> keys = std::move(made).value();
  return keys->press(fw::SimKey::kControl).ok() && keys->click(fw::SimKey::kC).ok() &&
         keys->release(fw::SimKey::kControl).ok();
}

bool update_last_capture(fw::App& app, const std::optional<std::string>& selection) {
  auto* last = app.try_state<fw::Guarded<LastCapture>>();
  if (last == nullptr) return false;
  auto held = last->lock();
  if (held.poisoned()) return false;
  const bool duplicate = held->text && selection && *held->text == *selection;
  if (selection) held->text = *selection;
  return duplicate;
}

// The text the application in front has selected, where the system keeps it apart from the
// clipboard; nothing when it does not, or that application does not own it.
std::optional<std::string> front_selection(fw::ForegroundWindowBackend& front) {
  auto read = front.read_front_selection();
  fw::drop_error(read, "an owner that does not answer leaves the other roads to try");
  if (!read) return std::nullopt;
  return std::move(read).value();
}

// The clipboard road: the front application copies its selection on a simulated Ctrl+C, and the
// user's clipboard text is put back afterwards. Nothing when nothing was copied.
std::optional<std::string> copy_through_clipboard(fw::App& app, const Board& board) {
  app.clock().sleep_for(kBeforeGrab);
  const std::optional<std::string> previous = read_clipboard(board);
  const std::string sentinel = make_sentinel(app);
  fw::drop_error(
      with_clipboard<void>(
          board, [&](fw::ClipboardBackend& clipboard) { return clipboard.write_text(sentinel); }),
      "a failed write leaves the old text, which then reads back as the selection");

  if (!send_copy_keys(app)) {
    restore(board, previous, false);
    std::fputs(kBlankLine, stderr);
    std::fflush(stderr);
    return std::nullopt;
  }
  std::optional<std::string> selection;
  app.clock().sleep_for(kFirstRead);
  std::optional<std::string> first = read_clipboard(board);
  if (first && *first == sentinel) {
    app.clock().sleep_for(kSecondRead);
    std::optional<std::string> second = read_clipboard(board);
    if (second && *second != sentinel) selection = std::move(second);
  } else {
    selection = std::move(first);
  }
  restore(board, previous, selection.has_value());
  return selection;
}

}  // namespace

void restore_clipboard(fw::App& app, const std::optional<std::string>& previous, bool copied) {
  restore(board_of(take_clipboard(app)), previous, copied);
}

CaptureResult capture_selection(fw::App& app) {
  CaptureResult result;
  // One grab at a time: a grab begun while another runs (from a nested loop or another thread)
  // leaves the clipboard and the keys to it and finds nothing.
  const auto use = take_clipboard(app);
  if (!use && use.error().code == fw::errc::kBusy) return result;
  const Board board = board_of(use);

  std::unique_ptr<fw::ForegroundWindowBackend> front;
  if (auto facility = app.platform().create_foreground_window()) {
    front = std::move(facility).value();
    if (auto info = front->describe()) {
      result.source_title = truncate_chars(info->title, kSourceLimit).first;
      result.source_app = truncate_chars(info->app_name, kSourceLimit).first;
    }
  }

  // Our own window would see the keystrokes only after the grab, which holds the main thread: its
  // copy would then replace the text put back. So it gets none, and the clipboard stays as it is.
  if (front && front->keyboard_focus_is_ours()) return result;

  // What the application in front has selected, where the system keeps it apart from the
  // clipboard: no key press, and the user's clipboard stays untouched.
  std::optional<std::string> selection = front ? front_selection(*front) : std::nullopt;
  // Ctrl+C in a terminal interrupts the running program, so a terminal gets no keys: without a
  // selection of its own the capture opens empty.
  const bool terminal = !selection && front && front->front_is_terminal();
  if (!selection && !terminal) selection = copy_through_clipboard(app, board);
  result.truncated = selection && truncate_chars(*selection, kTruncateLimit).second;
  result.duplicate = update_last_capture(app, selection);
  result.had_selection = selection.has_value();
  result.text = std::move(selection);
  return result;
}

}  // namespace hm
