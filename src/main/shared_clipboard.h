#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "framework/facilities/clipboard.h"
#include "framework/result.h"

namespace hm {

// The clipboard handle, made on first use and kept, and the right to use it: one user at a time
// (a whole grab, from saving the user's text to putting it back), so no second grab writes over
// the first one's sentinel. A caller that finds it taken is told so at once and never waits.
// The lock guards the fields for a moment only; it is never held across a clipboard access,
// which may wait up to a second for another program.
class SharedClipboard {
 public:
  using Make = std::function<fw::Result<std::unique_ptr<fw::ClipboardBackend>>()>;

  // The right to use the clipboard, given back when this goes.
  class Use {
   public:
    Use(Use&& other) noexcept;
    Use& operator=(Use&&) = delete;
    ~Use();

    // The clipboard, or why it could not be made.
    fw::Result<fw::ClipboardBackend*> clipboard() const;

   private:
    friend class SharedClipboard;
    Use(SharedClipboard* owner, fw::ClipboardBackend* clipboard)
        : owner_(owner), clipboard_(clipboard) {}
    Use(SharedClipboard* owner, fw::Error error) : owner_(owner), error_(std::move(error)) {}

    // Kept apart rather than as one Result: moving that variant trips a false "may be used
    // uninitialized" in GCC 12 under the sanitizers.
    SharedClipboard* owner_;
    fw::ClipboardBackend* clipboard_ = nullptr;
    fw::Error error_;
  };

  SharedClipboard() = default;
  // Moving is for registration only, before anyone uses it.
  SharedClipboard(SharedClipboard&& other) noexcept : handle_(std::move(other.handle_)) {}
  SharedClipboard& operator=(SharedClipboard&&) = delete;

  // Takes the clipboard, making the handle with `make` when there is none yet (a failure is
  // tried again by the next user). Fails with errc::kBusy while another user holds it.
  fw::Result<Use> take(const Make& make);
  bool has_handle() const;

 private:
  void give_back();

  mutable std::mutex mutex_;
  std::unique_ptr<fw::ClipboardBackend> handle_;
  bool taken_ = false;
};

}  // namespace hm
