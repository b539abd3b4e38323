#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/access_rules.h"
#include "framework/json.h"
#include "framework/result.h"

namespace hm::fw {

// The name of the program's own manifest: its commands are keyed by their bare names.
inline constexpr const char* kAppManifest = "__app-acl__";

// Which windows and origins get which permissions.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;      // exact window labels
  bool local = false;                    // the program's own embedded content
  std::vector<std::string> remote_urls;  // URL patterns of remote content
  std::vector<std::string> permissions;  // permission or set references
};

// A manifest in its full form:
//   {"permissions": [{"identifier": ..., "commands": {"allow": [...], "deny": [...]}}],
//    "sets": [{"identifier": ..., "permissions": [...]}], "default": [...]}
// "sets" and "default" may be left out.
Result<Manifest> parse_manifest(const Json& json);

// Manifests written by their command lists, the framework's own form:
//   {"<manifest>": {"commands": [...], "default": [...]}, ...}
// Each command gets an "allow-" and a "deny-" permission named after it, underscores written
// as hyphens ("start_dragging" -> "allow-start-dragging").
Result<std::map<std::string, Manifest>> parse_command_manifests(const Json& json);

// {"identifier": ..., "windows": [...], "local": true, "remote": {"urls": [...]},
//  "permissions": [...]}
Result<Capability> parse_capability(const Json& json);

// Resolves the capabilities against the manifests, in order of capability identifier. A
// reference "m:name" names a permission, a set or (for "default") the default set of manifest
// m; a reference without a manifest names one of the program's own. Within a set, references
// without a manifest stay in the set's manifest. Every allowed or denied command gets one grant
// per origin of the capability, local content first. Unknown references are errors.
Result<AccessRules> resolve_access_rules(std::map<std::string, Manifest> manifests,
                                         std::vector<Capability> capabilities);

// The access gate's key of `command` in `manifest`.
std::string command_key(const std::string& manifest, const std::string& command);

}  // namespace hm::fw
