/*
 * Decides whether one page call may run: deny grants are checked before allow grants, and a call
 * passes only when some allow grant matches its window, web view and page origin.
 */
#include "framework/access_rules.h"

#include <algorithm>

#include "framework/url.h"

namespace hm::fw {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Matches when the window label is listed exactly, the web-view label is listed or the list is
// empty, and the origin kind agrees: local grants admit only local pages, remote grants only
// non-local pages whose URL matches the pattern.
bool grant_matches(const CommandGrant& grant, const AccessCheck& call) {
  if (!contains(grant.windows, call.window_label)) return false;
  if (!grant.webviews.empty() && !contains(grant.webviews, call.webview_label)) return false;
  if (grant.origin.local) return call.origin.is_local();
  return !call.origin.is_local() && url_matches_pattern(call.origin.url, grant.origin.url_pattern);
}

bool is_plugin_key(const std::string& key) {
  return key.rfind("plugin:", 0) == 0;
}

}  // namespace

std::string refusal_text(const AccessCheck& call) {
  return "command " + call.key + " not allowed on window \"" + call.window_label +
         "\" for this page's origin by the access rules";
}

Result<std::vector<const CommandGrant*>> check_access(const AccessRules& rules,
                                                      const AccessCheck& call) {
  // Program commands skip the rules only when checking is switched off and the page is local;
  // plugin keys never take this path.
  if (!is_plugin_key(call.key) && !rules.app_commands_checked && call.origin.is_local()) {
    return std::vector<const CommandGrant*>{};  // unchecked local program command
  }
  const Error refused = Error::make(errc::kRefused, refusal_text(call));
  if (auto it = rules.denied.find(call.key); it != rules.denied.end()) {
    for (const auto& grant : it->second) {
      if (grant_matches(grant, call)) return refused;
    }
  }
  auto it = rules.allowed.find(call.key);
  if (it == rules.allowed.end()) return refused;
  std::vector<const CommandGrant*> matched;
  for (const auto& grant : it->second) {
    if (grant_matches(grant, call)) matched.push_back(&grant);
  }
  if (matched.empty()) return refused;
  return matched;
}

}  // namespace hm::fw
