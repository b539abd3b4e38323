#pragma once

#include <optional>
#include <string>

namespace hm {

// The whole text of the most recent grab that copied something. Managed as
// fw::Guarded<LastCapture>.
struct LastCapture {
  std::optional<std::string> text;
};

}  // namespace hm
