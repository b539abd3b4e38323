/*
 * Builds the program's access rules from JSON text embedded at build time. The framework's command
 * manifests and the program's own manifest form the permission catalogue. Four capability
 * documents, each with the web origin put in place of its placeholder, say which pages get which
 * permissions. The first text that is not valid JSON, or does not parse as its kind, ends the
 * build with that error; otherwise the framework resolves manifests and capabilities into grants.
 */
#include "config/program_grants.h"

#include <string_view>
#include <vector>

#include "framework/capability.h"

namespace hm {
namespace acl {
// Built in from config/permissions, config/capabilities and the framework's manifests.
extern const std::string_view kAppManifest;
extern const std::string_view kFrameworkManifests;
extern const std::string_view kCapabilityDefault;
extern const std::string_view kCapabilityNowPill;
extern const std::string_view kCapabilityWebApp;
extern const std::string_view kCapabilityWebAppMain;
}  // namespace acl

namespace {

// Parses without exceptions; a discarded value means invalid JSON, reported with `what` naming the
// source.
fw::Result<fw::Json> parse(std::string_view text, const char* what) {
  fw::Json json = fw::Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    return fw::Error::make(fw::errc::kInvalidArgument,
                           std::string("access rules: ") + what + " is not valid JSON");
  }
  return json;
}

// The capabilities name the web origin by placeholder; it is fixed when the program is built.
std::string with_origin(std::string_view text, const std::string& web_origin) {
  static constexpr std::string_view kPlaceholder = "${HARROWMINT_WEB_ORIGIN}";
  std::string out(text);
  // The search restarts past the inserted origin, so an origin that itself contains the
  // placeholder is not replaced again; a placeholder at 10 replaced by a 20-character origin
  // resumes the search at 30.
  for (auto at = out.find(kPlaceholder); at != std::string::npos;
       at = out.find(kPlaceholder, at + web_origin.size())) {
    out.replace(at, kPlaceholder.size(), web_origin);
  }
  return out;
}

}  // namespace

fw::Result<fw::AccessRules> build_program_grants(const std::string& web_origin) {
  auto framework = parse(acl::kFrameworkManifests, "the framework's manifests");
  if (!framework) return framework.error();
  auto manifests = fw::parse_command_manifests(*framework);
  if (!manifests) return manifests.error();

  auto app = parse(acl::kAppManifest, "the program's manifest");
  if (!app) return app.error();
  auto app_manifest = fw::parse_manifest(*app);
  if (!app_manifest) return app_manifest.error();
  manifests->emplace(fw::kAppManifest, std::move(app_manifest).value());

  std::vector<fw::Capability> capabilities;
  for (std::string_view text : {acl::kCapabilityDefault, acl::kCapabilityNowPill,
                                acl::kCapabilityWebApp, acl::kCapabilityWebAppMain}) {
    auto json = parse(with_origin(text, web_origin), "a capability");
    if (!json) return json.error();
    auto capability = fw::parse_capability(*json);
    if (!capability) return capability.error();
    capabilities.push_back(std::move(capability).value());
  }
  return fw::resolve_access_rules(std::move(manifests).value(), std::move(capabilities));
}

}  // namespace hm
