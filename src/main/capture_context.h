#pragma once

#include "config/build_config.h"
#include "framework/app.h"
#include "framework/json.h"

namespace hm {

// The running platform's name in the capture context.
inline constexpr const char* kCapturePlatform = build::kPlatformName;

// The reply of "capture-context": the pending capture, whole, as nine keys in byte order; the
// empty values when there is none or its lock is poisoned. The capture stays pending.
fw::Json capture_context(fw::App& app);

}  // namespace hm
