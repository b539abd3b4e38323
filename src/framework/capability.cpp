/*
 * Turns manifest and capability JSON into access rules. The parsers check shapes and build
 * Manifest and Capability values. resolve_access_rules then expands each capability's references
 * through sets and defaults into allow and deny grants for each command key. Keys name the
 * program's commands bare and plugin commands as "plugin:<group>|<command>". Every failure is an
 * invalid-argument error prefixed "access rules: ".
 */
#include "framework/capability.h"

#include <algorithm>

namespace hm::fw {
namespace {

Error bad(const std::string& what) {
  return Error::make(errc::kInvalidArgument, "access rules: " + what);
}

// An absent key gives an empty list unless it is required. A present key must hold an array of
// strings only.
Result<std::vector<std::string>> string_list(const Json& json, const char* key, bool required) {
  auto it = json.find(key);
  if (it == json.end()) {
    if (required) return bad(std::string("missing \"") + key + "\"");
    return std::vector<std::string>{};
  }
  if (!it->is_array()) return bad(std::string("\"") + key + "\" is not a list");
  std::vector<std::string> out;
  for (const auto& item : *it) {
    if (!item.is_string()) return bad(std::string("\"") + key + "\" holds a non-string");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// Example: "start_dragging" becomes "start-dragging".
std::string hyphenated(std::string command) {
  std::replace(command.begin(), command.end(), '_', '-');
  return command;
}

// A resolved permission and the manifest it belongs to.
struct Resolved {
  std::string manifest;
  // Points into the manifest map the Resolver reads, so it stays valid only while that map is
  // neither changed nor destroyed.
  const Permission* permission;
};

class Resolver {
 public:
  explicit Resolver(const std::map<std::string, Manifest>& manifests) : manifests_(manifests) {}

  Result<void> expand(const std::string& reference, const std::string& context,
                      std::vector<Resolved>& out, int depth = 0) {
    // The depth cap makes a set that names itself, directly or through other sets, end in an error
    // instead of recursing without end.
    if (depth > 16) return bad("permission sets nest too deep at " + reference);
    std::string manifest_name = context;
    std::string name = reference;
    // Splits at the last colon, so "core:window:allow-close" names manifest "core:window" and
    // permission "allow-close". Without a colon, the context manifest is used.
    if (const auto colon = reference.rfind(':'); colon != std::string::npos) {
      manifest_name = reference.substr(0, colon);
      name = reference.substr(colon + 1);
    }
    auto m = manifests_.find(manifest_name);
    if (m == manifests_.end()) return bad("unknown manifest in " + reference);
    const Manifest& manifest = m->second;
    // "default" is checked first, so a set or permission with that identifier is never reached by
    // name.
    if (name == "default") {
      for (const auto& inner : manifest.default_permissions) {
        if (auto r = expand(inner, manifest_name, out, depth + 1); !r) return r;
      }
      return ok();
    }
    // Sets are searched before single permissions, so a set and a permission with the same
    // identifier resolve to the set.
    for (const auto& set : manifest.sets) {
      if (set.identifier != name) continue;
      for (const auto& inner : set.permissions) {
        if (auto r = expand(inner, manifest_name, out, depth + 1); !r) return r;
      }
      return ok();
    }
    for (const auto& permission : manifest.permissions) {
      if (permission.identifier == name) {
        // Nothing is deduplicated: a permission reached twice yields two entries and so two sets
        // of grants.
        out.push_back(Resolved{manifest_name, &permission});
        return ok();
      }
    }
    return bad("unknown permission " + reference);
  }

 private:
  const std::map<std::string, Manifest>& manifests_;
};

}  // namespace

std::string command_key(const std::string& manifest, const std::string& command) {
  // Example: "close" in manifest "core:window" gives "plugin:window|close", in manifest "fs" gives
  // "plugin:fs|close", and in the program's manifest gives "close".
  if (manifest == kAppManifest) return command;
  // rfind at position 0 is a prefix test for "core:".
  const std::string group = manifest.rfind("core:", 0) == 0 ? manifest.substr(5) : manifest;
  return "plugin:" + group + "|" + command;
}

Result<Manifest> parse_manifest(const Json& json) {
  if (!json.is_object()) return bad("a manifest is not an object");
  Manifest manifest;
  if (auto it = json.find("permissions"); it != json.end()) {
    if (!it->is_array()) return bad("\"permissions\" is not a list");
    for (const auto& p : *it) {
      if (!p.is_object() || !p.contains("identifier") || !p["identifier"].is_string()) {
        return bad("a permission without an identifier");
      }
      // A permission without "commands" allows and denies nothing.
      Permission permission{p["identifier"].get<std::string>(), {}, {}};
      if (auto c = p.find("commands"); c != p.end()) {
        auto allow = string_list(*c, "allow", false);
        if (!allow) return allow.error();
        auto deny = string_list(*c, "deny", false);
        if (!deny) return deny.error();
        permission.allow = std::move(allow).value();
        permission.deny = std::move(deny).value();
      }
      manifest.permissions.push_back(std::move(permission));
    }
  }
  if (auto it = json.find("sets"); it != json.end()) {
    if (!it->is_array()) return bad("\"sets\" is not a list");
    for (const auto& s : *it) {
      if (!s.is_object() || !s.contains("identifier") || !s["identifier"].is_string()) {
        return bad("a permission set without an identifier");
      }
      auto permissions = string_list(s, "permissions", true);
      if (!permissions) return permissions.error();
      manifest.sets.push_back(
          PermissionSet{s["identifier"].get<std::string>(), std::move(permissions).value()});
    }
  }
  auto defaults = string_list(json, "default", false);
  if (!defaults) return defaults.error();
  manifest.default_permissions = std::move(defaults).value();
  return manifest;
}

Result<std::map<std::string, Manifest>> parse_command_manifests(const Json& json) {
  if (!json.is_object()) return bad("the manifest table is not an object");
  std::map<std::string, Manifest> out;
  for (const auto& [name, entry] : json.items()) {
    if (!entry.is_object()) return bad("manifest " + name + " is not an object");
    auto commands = string_list(entry, "commands", true);
    if (!commands) return commands.error();
    auto defaults = string_list(entry, "default", false);
    if (!defaults) return defaults.error();
    Manifest manifest;
    for (const auto& command : *commands) {
      // Only the permission names are hyphenated; the allowed and denied command keeps its
      // underscores.
      manifest.permissions.push_back(Permission{"allow-" + hyphenated(command), {command}, {}});
      manifest.permissions.push_back(Permission{"deny-" + hyphenated(command), {}, {command}});
    }
    manifest.default_permissions = std::move(defaults).value();
    out.emplace(name, std::move(manifest));
  }
  return out;
}

Result<Capability> parse_capability(const Json& json) {
  if (!json.is_object() || !json.contains("identifier") || !json["identifier"].is_string()) {
    return bad("a capability without an identifier");
  }
  Capability capability;
  capability.identifier = json["identifier"].get<std::string>();
  auto windows = string_list(json, "windows", true);
  if (!windows) return windows.error();
  capability.windows = std::move(windows).value();
  capability.local = json.value("local", false);
  // Without "remote" the capability has no remote origins. With it, "urls" is required.
  if (auto remote = json.find("remote"); remote != json.end()) {
    auto urls = string_list(*remote, "urls", true);
    if (!urls) return urls.error();
    capability.remote_urls = std::move(urls).value();
  }
  auto permissions = string_list(json, "permissions", true);
  if (!permissions) return permissions.error();
  capability.permissions = std::move(permissions).value();
  return capability;
}

Result<AccessRules> resolve_access_rules(std::map<std::string, Manifest> manifests,
                                         std::vector<Capability> capabilities) {
  // Sorting fixes the order of grants whatever the order of the input.
  std::sort(capabilities.begin(), capabilities.end(),
            [](const Capability& a, const Capability& b) { return a.identifier < b.identifier; });
  AccessRules rules;
  rules.manifests = std::move(manifests);
  // Records whether the program's own manifest was supplied.
  rules.app_commands_checked = rules.manifests.count(kAppManifest) != 0;
  Resolver resolver(rules.manifests);
  for (const auto& capability : capabilities) {
    std::vector<GrantOrigin> origins;
    // A capability with neither local content nor remote URLs has no origins and adds no grants,
    // though its references are still checked.
    if (capability.local) origins.push_back(GrantOrigin{true, {}});
    for (const auto& url : capability.remote_urls)
      origins.push_back(GrantOrigin{false, url});
    std::vector<Resolved> resolved;
    for (const auto& reference : capability.permissions) {
      // Unqualified references resolve in the program's manifest, and the first bad reference
      // fails the whole resolution.
      if (auto r = resolver.expand(reference, kAppManifest, resolved); !r) return r.error();
    }
    for (const auto& [manifest, permission] : resolved) {
      for (const auto& origin : origins) {
        // Example: local set, two URLs, windows ["main"], allowing "close" in the program's
        // manifest: three grants under "close", the local one first.
        const CommandGrant grant{origin, capability.windows, {}};
        for (const auto& command : permission->allow) {
          rules.allowed[command_key(manifest, command)].push_back(grant);
        }
        for (const auto& command : permission->deny) {
          // Denies go into their own table, keyed the same way as allows.
          rules.denied[command_key(manifest, command)].push_back(grant);
        }
      }
    }
  }
  return rules;
}

}  // namespace hm::fw
