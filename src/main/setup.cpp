#include "main/setup.h"

namespace hm {

// The shell's wiring lands with the setup work.
fw::Result<void> setup_app(fw::App& /*app*/, bool /*launched_by_autostart*/) { return fw::ok(); }

}  // namespace hm
