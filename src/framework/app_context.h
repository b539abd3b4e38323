#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/access_rules.h"
#include "framework/asset_provider.h"
#include "framework/image.h"
#include "framework/json.h"
#include "framework/semver.h"
#include "framework/window_config.h"

namespace hm::fw {

// The configuration proper, compiled into the program.
struct ShellConfig {
  std::string product_name;
  std::string version;
  std::string identifier;  // names the per-user application-configuration directory
  std::string frontend_dir;
  std::vector<std::string> bundle_icons;
  std::vector<WindowConfig> windows;  // windows opened at start by the framework
  std::optional<std::string> content_security_policy;
  std::optional<std::string> tray_icon;
  bool global_page_api = true;
  std::string webview_install_mode;
  std::map<std::string, Json> plugin_settings;  // plugin name -> its settings object
};

struct PackageIdentity {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

// Everything the framework is built with. Built once, then read-only.
struct AppContext {
  ShellConfig config;
  PackageIdentity package;
  std::optional<RgbaImage> default_window_icon;
  // The same icon at the sizes desktops draw it (title bars, panels, dialogs), smallest first.
  std::vector<RgbaImage> window_icons;
  std::unique_ptr<AssetProvider> assets;
  std::vector<std::string_view> page_api_scripts;  // run in every page, in this order
  AccessRules access_rules;
};

}  // namespace hm::fw
