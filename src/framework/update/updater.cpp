/*
 * Runs one update attempt. Updater::build reads the registered settings once: the HTTPS endpoints,
 * a base64 minisign public key, the launcher and the running version. check fetches the manifest
 * from the endpoints in turn and keeps only a strictly newer release; verify checks a downloaded
 * package through verify_release_signature, and install hands it to the launcher and ends the
 * program. The application is held weakly and locked again for each client and install, so an
 * updater outliving it gets a state-missing error. parse_content_length and http_reason_phrase are
 * standalone HTTP helpers.
 */
#include "framework/update/updater.h"

#include "framework/base64.h"
#include "framework/platform.h"
#include "framework/plugins/updater_plugin.h"
#include "framework/update/body_collector.h"
#include "framework/url.h"

namespace hm::fw {
namespace {

constexpr const char* kUserAgent = "harrowmint-updater/1.0";

Error settings_error(std::string what) {
  return Error::make(errc::kInvalidArgument, "updater settings: " + std::move(what));
}

}  // namespace

Result<Updater> Updater::build(const App& app) {
  auto* state = app.try_state<UpdaterState>();
  if (!state) return Error::make(errc::kStateMissing, "the updater is not registered");
  const Json& settings = state->settings;

  Updater updater;
  auto endpoints = settings.find("endpoints");
  // A missing, non-array or empty list fails, so endpoints_ is never empty after a successful
  // build.
  if (endpoints == settings.end() || !endpoints->is_array() || endpoints->empty()) {
    return settings_error("no endpoint");
  }
  for (const auto& e : *endpoints) {
    if (!e.is_string()) return settings_error("an endpoint is not a text");
    const auto url = parse_url(e.get<std::string>());
    // Each endpoint must be HTTPS; one bad entry rejects the whole settings rather than being
    // skipped.
    if (!url || url->scheme != "https")
      return settings_error("an endpoint is not an HTTPS address");
    updater.endpoints_.push_back(e.get<std::string>());
  }

  auto pubkey = settings.find("pubkey");
  if (pubkey == settings.end() || !pubkey->is_string()) return settings_error("no public key");
  // The setting holds the base64 of a whole minisign public-key file, comment line included, which
  // is decoded and then parsed.
  const auto key_file = base64_decode(pubkey->get<std::string>());
  if (!key_file) return settings_error("the public key is not base64");
  auto key = parse_minisign_public_key(std::string(key_file->begin(), key_file->end()));
  if (!key) return key.error();
  updater.public_key_ = *key;

  auto launcher = state->launcher.get();
  if (!launcher) return launcher.error();
  updater.launcher_ = *launcher;
  updater.platform_keys_ = update_platform_keys(updater.launcher_->target());
  updater.current_version_ = app.context().package.version;
  updater.user_agent_ = kUserAgent;
  updater.app_.emplace(app);
  return updater;
}

Result<std::unique_ptr<HttpClientBackend>> Updater::http_client() const {
  auto app = app_->lock();
  if (!app) return Error::make(errc::kStateMissing, "the application has ended");
  return app->platform().create_http_client(HttpClientConfig{user_agent_, 10});
}

Result<std::optional<Release>> Updater::check(std::stop_token stop) {
  // Endpoints are tried in order. The first that answers successfully, even with no newer release,
  // ends the loop; when all fail, the last endpoint's error is returned.
  Result<std::optional<Release>> last = Error::make(errc::kNotFound, "no endpoint");
  for (const auto& endpoint : endpoints_) {
    last = check_endpoint(endpoint, stop);
    if (last) return last;
  }
  return last;
}

Result<std::optional<Release>> Updater::check_endpoint(const std::string& endpoint,
                                                       std::stop_token stop) {
  auto client = http_client();
  if (!client) return client.error();
  BodyCollector body(kMaxManifestBytes);
  const auto got = (*client)->get(endpoint, {{"Accept", "application/json"}}, body, stop);
  // 204 means the feed has no release to offer. It is checked before the transfer's result, so it
  // counts as success whatever get returned.
  if (body.status() == 204) return std::optional<Release>{};
  if (body.status() != 0 && !body.success_status()) {
    return Error::make(errc::kRefused,
                       "the update endpoint answered status " + std::to_string(body.status()));
  }
  // This is tested before got, so an oversized manifest is reported as too large whatever the
  // transfer itself returned.
  if (body.over_limit()) return Error::make(errc::kRefused, "the release manifest is too large");
  if (!got) return got.error();
  const auto& bytes = body.body();
  auto release = parse_release_manifest(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), platform_keys_);
  if (!release) return release.error();
  // Only a strictly greater version counts; an equal or older one gives no release.
  if (!(release->version > current_version_)) return std::optional<Release>{};
  return std::optional<Release>(std::move(release).value());
}

Result<void> Updater::verify(std::span<const uint8_t> package, const Release& release) const {
  return verify_release_signature(public_key_, release.signature, package, release.version);
}

Result<void> Updater::install(std::span<const uint8_t> package) {
  auto app = app_->lock();
  if (!app) return Error::make(errc::kStateMissing, "the application has ended");
  // On failure the error is returned and the application keeps running.
  if (auto started = launcher_->start_installer(package); !started) return started;
  app->exit(0);
  return ok();
}

Result<void> verify_release_signature(const MinisignPublicKey& key,
                                      std::string_view signature_base64,
                                      std::span<const uint8_t> package, const SemVer& version) {
  const auto file = base64_decode(signature_base64);
  if (!file) return Error::make(errc::kInvalidArgument, "the signature is not base64");
  auto signature = parse_minisign_signature(std::string(file->begin(), file->end()));
  if (!signature) return signature.error();
  if (auto verified = verify_minisign(key, *signature, package); !verified) return verified;
  // Read only now that the trusted comment is known to be signed.
  if (auto signed_version = trusted_comment_field(signature->trusted_comment, "version")) {
    const auto parsed = parse_feed_version(*signed_version);
    if (!parsed || parsed->to_string() != version.to_string()) {
      return Error::make(errc::kRefused, "the signed version differs from the announced one");
    }
  }
  return ok();
}

std::optional<uint64_t> parse_content_length(std::string_view value) {
  for (char c : value) {
    // Any byte outside visible ASCII, such as a space or a tab, rejects the value before parsing.
    if (c < 0x21 || c > 0x7e) return std::nullopt;
  }
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  // A lone "+" or an empty value is not a number.
  if (value.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // This guarantees that n * 10 + digit fits: 18446744073709551615 is accepted, and one more is
    // rejected at its last digit.
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

std::string_view http_reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 408:
      return "Request Timeout";
    case 410:
      return "Gone";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    // Codes not listed here, even standard ones, get an empty phrase.
    default:
      return "";
  }
}

}  // namespace hm::fw
