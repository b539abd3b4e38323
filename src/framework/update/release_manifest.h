#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.h"
#include "framework/semver.h"

namespace hm::fw {

// A release as the feed announces it.
struct Release {
  SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;        // the installer file
  std::string signature;  // base64 of the minisign signature file
};

// Where a build looks in a manifest's "platforms": "<os>-<arch>-<installer kind>", then
// "<os>-<arch>".
struct UpdateTarget {
  std::string os;
  std::string arch;
  std::string installer_kind;
};
std::vector<std::string> update_platform_keys(const UpdateTarget& target);

// A version text of the feed: any leading "v" characters are dropped before parsing.
Result<SemVer> parse_feed_version(std::string_view text);

// Whether `text` is an RFC 3339 date and time ("2026-12-13T22:50:12.5+01:00").
bool is_rfc3339_date_time(std::string_view text);

// Reads a release manifest (a JSON object), taking the first of `platform_keys` whose entry
// has both "url" and "signature", or the top-level ones when there is no "platforms". An
// invalid answer is an invalid-argument error; no matching platform key is not-found.
Result<Release> parse_release_manifest(std::string_view body,
                                       const std::vector<std::string>& platform_keys);

}  // namespace hm::fw
