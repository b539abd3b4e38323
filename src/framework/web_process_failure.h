#pragma once

namespace hm::fw {

// Why a process of the web engine behind a view ended.
struct WebProcessFailure {
  enum class Kind {
    kCrashed,
    kExceededMemoryLimit,
    kTerminatedByProgram,  // ended on purpose through the engine's own interface
    kUnknown,              // a reason this build does not know
  };
  Kind kind = Kind::kUnknown;
  // The engine's own number for the reason: for the log line only, never for a decision.
  int engine_code = 0;
};

}  // namespace hm::fw
