#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hm {

// The task last marked done, while it can still be undone.
struct UndoEntry {
  std::string now;
  std::string status;
  int64_t id = 0;
  uint64_t seq = 0;
  bool operator==(const UndoEntry&) const = default;
};

// The mirrored current task, as the web application last reported it. Managed as
// fw::Guarded<Presence>; readers work on a copy (a snapshot).
struct Presence {
  std::optional<int64_t> id;
  std::optional<std::string> now;
  std::optional<std::string> stop_at;
  std::optional<std::string> status;
  std::optional<UndoEntry> last_done;
  uint64_t done_seq = 0;
  bool day_closed = false;
  bool received = false;
  bool operator==(const Presence&) const = default;
};

}  // namespace hm
