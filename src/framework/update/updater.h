#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/facilities/http_client.h"
#include "framework/facilities/updater.h"
#include "framework/update/minisign.h"
#include "framework/update/release_manifest.h"
#include "framework/weak_app.h"

namespace hm::fw {

// Limits that keep a hostile or broken feed from filling the memory; checked while the bytes
// arrive.
inline constexpr size_t kMaxManifestBytes = size_t{1} << 20;   // 1 MiB
inline constexpr size_t kMaxPackageBytes = size_t{256} << 20;  // 256 MiB

// The update facility for one attempt: built from the configuration's "updater" settings.
// Any thread; check() and install() block the calling thread.
class Updater {
 public:
  // Fails when the settings have no HTTPS endpoint or no valid public key, or the system has no
  // HTTP client or installer launcher.
  static Result<Updater> build(const App& app);

  // Fetches and judges the manifest: a newer release for this system, or none.
  Result<std::optional<Release>> check(std::stop_token stop = {});
  // Checks `package` against the release's signature and the signed version, if any.
  Result<void> verify(std::span<const uint8_t> package, const Release& release) const;
  // Starts the installer and ends the program with status 0; returns an error otherwise (also
  // when the application is gone).
  Result<void> install(std::span<const uint8_t> package);

  const std::string& user_agent() const { return user_agent_; }
  // A client like the one the check uses, for the download.
  Result<std::unique_ptr<HttpClientBackend>> http_client() const;

 private:
  Updater() = default;
  Result<std::optional<Release>> check_endpoint(const std::string& endpoint, std::stop_token stop);

  std::optional<WeakApp> app_;  // never keeps the application alive during a transfer
  std::vector<std::string> endpoints_;
  MinisignPublicKey public_key_;
  SemVer current_version_;
  std::string user_agent_;
  std::vector<std::string> platform_keys_;
  InstallerLauncherBackend* launcher_ = nullptr;
};

// Checks `package` against a release's signature (base64 of a minisign signature file) made
// with `key`; only then is the trusted comment's "version:" field, when it has one, compared
// with the announced `version`.
Result<void> verify_release_signature(const MinisignPublicKey& key,
                                      std::string_view signature_base64,
                                      std::span<const uint8_t> package, const SemVer& version);

// The byte count of a "Content-Length" value: visible ASCII forming a decimal number, an
// optional leading "+" allowed.
std::optional<uint64_t> parse_content_length(std::string_view value);

// The standard reason phrase of an HTTP status ("Not Found"), or "" when it has none.
std::string_view http_reason_phrase(int status);

}  // namespace hm::fw
