/*
 * Hands out one right to use the clipboard at a time. take sets the flag under the lock, makes the
 * backend outside the lock when none is kept yet, and returns a Use whose destructor clears the
 * flag through give_back. A failed make still yields a Use carrying the error, so the right is
 * released in the same way.
 */
#include "main/shared_clipboard.h"

#include <utility>

namespace hm {

// The source's owner is set to null so that only one of the two objects gives the right back.
SharedClipboard::Use::Use(Use&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      clipboard_(other.clipboard_),
      error_(std::move(other.error_)) {}

SharedClipboard::Use::~Use() {
  if (owner_ != nullptr) owner_->give_back();
}

fw::Result<fw::ClipboardBackend*> SharedClipboard::Use::clipboard() const {
  if (clipboard_ != nullptr) return clipboard_;
  return error_;
}

fw::Result<SharedClipboard::Use> SharedClipboard::take(const Make& make) {
  {
    std::lock_guard lock(mutex_);
    if (taken_) return fw::Error::make(fw::errc::kBusy, "another grab is using the clipboard");
    taken_ = true;
    // A handle kept from an earlier user is reused without calling make.
    if (handle_) return Use(this, handle_.get());
  }
  // Made without the lock: only the holder of the right touches the handle.
  auto made = make();
  // Returning a Use here keeps the release in one place; the next take calls make again.
  if (!made) return Use(this, made.error());
  std::lock_guard lock(mutex_);
  handle_ = std::move(made).value();
  return Use(this, handle_.get());
}

bool SharedClipboard::has_handle() const {
  std::lock_guard lock(mutex_);
  return handle_ != nullptr;
}

void SharedClipboard::give_back() {
  std::lock_guard lock(mutex_);
  taken_ = false;
}

}  // namespace hm
