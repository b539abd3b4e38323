#pragma once

#include "framework/app_context.h"
#include "framework/asset_provider.h"

namespace hm {

inline constexpr const char* kProductName = "Harrowmint";
inline constexpr const char* kVersion = "0.1.13";
inline constexpr const char* kIdentifier = "com.harrowmint.app";

// The update facility's settings object: "active", "dialog", "endpoints", "pubkey".
fw::Json updater_settings();

// Builds the whole application context from the embedded asset table. Everything but the
// default window icon is a constant of the program. Fails only on a constant that does not
// parse.
fw::Result<fw::AppContext> generated_context(fw::EmbeddedAssetTable assets);

// The body of the context thread: builds the context and hands it back.
fw::Result<fw::AppContext> context_thread_body(fw::EmbeddedAssetTable assets);

}  // namespace hm
