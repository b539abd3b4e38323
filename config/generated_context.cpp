/*
 * Assembles the application context once from compile-time constants: shell configuration, updater
 * settings, package identity, page scripts and the resolved access grants, plus window icons
 * decoded from embedded images. Only a version string that does not parse or access rules that
 * fail to build abort the result. An icon that cannot be decoded is only logged, and the context
 * carries on without icons.
 */
#include "config/generated_context.h"

#include <iostream>

#include "config/build_config.h"
#include "config/page_api_scripts.h"
#include "config/program_grants.h"
#include "config/window_icon.h"

namespace hm {

fw::Json updater_settings() {
  fw::Json settings = fw::Json::object();  // keys kept sorted
  settings["active"] = true;
  settings["dialog"] = true;
  settings["endpoints"] = fw::Json::array({build::kUpdateEndpoint});
  settings["pubkey"] = build::kUpdatePubkey;
  return settings;
}

fw::Result<fw::AppContext> generated_context(fw::EmbeddedAssetTable assets) {
  fw::AppContext context;
  fw::ShellConfig& config = context.config;
  config.product_name = kProductName;
  config.version = kVersion;
  config.identifier = kIdentifier;
  config.frontend_dir = "../shell";
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"};
  config.windows = {};
  config.content_security_policy = std::nullopt;
  config.tray_icon = std::nullopt;
  config.global_page_api = true;
  config.webview_install_mode = "default";
  config.plugin_settings["updater"] = updater_settings();

  context.assets = std::make_unique<fw::AssetProvider>(assets);

  // Icon failure is not fatal: the error is printed and both window_icons and default_window_icon
  // stay empty.
  auto icons = load_window_icons();
  if (icons) {
    context.window_icons = std::move(icons).value();
    for (const auto& icon : context.window_icons) {
      // The image whose decoded width equals kDefaultWindowIconSize (128) becomes the default; if
      // several matched, the last one would win.
      if (icon.width == kDefaultWindowIconSize) context.default_window_icon = icon;
    }
  } else {
    std::cerr << "failed to load the default window icon from the application icon resource: "
              << icons.error().message << std::endl;
  }

  auto version = fw::SemVer::parse(kVersion);
  if (!version) return version.error();
  context.package = fw::PackageIdentity{
      kProductName, *version, "Harrowmint",
      "Harrowmint desktop shell \u2014 native window, global capture hotkey, tray, auto-updater",
      "harrowmint-desktop"};

  context.page_api_scripts = page_api_scripts();
  // Grants are resolved against the web origin fixed at build time; a bad manifest or capability
  // aborts the whole context.
  auto rules = build_program_grants(build::kWebOrigin);
  if (!rules) return rules.error();
  context.access_rules = std::move(rules).value();
  return context;
}

fw::Result<fw::AppContext> context_thread_body(fw::EmbeddedAssetTable assets) {
  return generated_context(assets);
}

}  // namespace hm
