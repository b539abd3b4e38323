#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/result.h"

namespace hm::fw {

// A semantic version (major.minor.patch[-pre][+build]).
struct SemVer {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::string pre;    // without the "-"
  std::string build;  // without the "+"

  static Result<SemVer> parse(std::string_view text);
  std::string to_string() const;

  // Precedence order; build metadata is ignored, a pre-release sorts before its release.
  std::strong_ordering operator<=>(const SemVer& other) const;
  bool operator==(const SemVer& other) const { return (*this <=> other) == 0; }
};

}  // namespace hm::fw
