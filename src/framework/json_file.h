#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "framework/result.h"

namespace hm::fw {

// Small JSON files that the program keeps for itself (window state, preferences, markers).
// Reading is tolerant: the caller's parser decides what the text means, and every failure is a
// plain error that the caller turns into its defaults. Writing never leaves half a file (see
// replace_file_contents). Any thread; callers that change one file from several threads keep
// their own lock around each read-change-write cycle.

// The whole file as bytes. A missing file gives none; a file that cannot be read, is not a
// regular file or holds more than `max_bytes` is an error.
Result<std::optional<std::string>> read_small_file(const std::filesystem::path& path,
                                                   std::uintmax_t max_bytes);

// Reads the file and hands its text to `parse` (string_view -> Result<T>). None when the file
// is missing.
template <class Parse>
auto read_json_file(const std::filesystem::path& path, std::uintmax_t max_bytes, Parse&& parse)
    -> Result<std::optional<std::remove_cvref_t<decltype(parse(std::string_view{}).value())>>> {
  using T = std::remove_cvref_t<decltype(parse(std::string_view{}).value())>;
  auto text = read_small_file(path, max_bytes);
  if (!text) return text.error();
  if (!*text) return std::optional<T>{};
  auto parsed = std::forward<Parse>(parse)(std::string_view(**text));
  if (!parsed) return parsed.error();
  return std::optional<T>(std::move(parsed).value());
}

// Makes `text` the file's whole content, creating missing parent directories first; an error
// there ends the call before anything is written.
Result<void> write_json_file(const std::filesystem::path& path, std::string_view text);

}  // namespace hm::fw
