#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/page_origin.h"
#include "framework/result.h"

namespace hm::fw {

// Which pages a grant admits: the program's own local content, or remote pages whose committed
// address matches a URL pattern.
struct GrantOrigin {
  bool local = false;
  std::string url_pattern;  // remote grants only
  bool operator==(const GrantOrigin&) const = default;
};

// One admission rule for one command key.
struct CommandGrant {
  GrantOrigin origin;
  std::vector<std::string> windows;   // exact window labels
  std::vector<std::string> webviews;  // web-view labels; empty means any
  bool operator==(const CommandGrant&) const = default;
};

struct Permission {
  std::string identifier;
  std::vector<std::string> allow;  // command names
  std::vector<std::string> deny;
};

struct PermissionSet {
  std::string identifier;
  std::vector<std::string> permissions;
};

// A plugin's (or the program's) permission manifest.
struct Manifest {
  std::vector<Permission> permissions;
  std::vector<PermissionSet> sets;
  std::vector<std::string> default_permissions;  // the "default" set, when the manifest has one
};

// The access gate's data: manifests, and the grants resolved from them by command key. A
// program command is keyed by its name ("set-presence"); a plugin command by
// "plugin:" + group + "|" + name ("plugin:event|listen").
struct AccessRules {
  std::map<std::string, Manifest> manifests;
  std::map<std::string, std::vector<CommandGrant>> allowed;
  std::map<std::string, std::vector<CommandGrant>> denied;
  // The program has its own manifest, so its commands are checked like plugin commands.
  bool app_commands_checked = true;
};

struct AccessCheck {
  std::string key;
  std::string window_label;
  std::string webview_label;
  PageOrigin origin;
};

// Admits a call (with the grants that matched) or refuses it with the framework's refusal text.
Result<std::vector<const CommandGrant*>> check_access(const AccessRules& rules,
                                                      const AccessCheck& call);

std::string refusal_text(const AccessCheck& call);

}  // namespace hm::fw
