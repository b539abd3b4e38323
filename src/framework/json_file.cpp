/*
 * Reads and writes the program's small JSON files. read_small_file checks the path's status and
 * size before opening it, then reads in fixed chunks and stops once the text passes the limit.
 * write_json_file creates missing parent directories, then hands the text to
 * replace_file_contents.
 */
#include "framework/json_file.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "framework/file_replace.h"

namespace hm::fw {
namespace {

// Every file failure becomes a platform error whose message begins with the path.
Error file_error(const std::filesystem::path& path, const std::string& what) {
  return Error::make(errc::kPlatform, path.string() + ": " + what);
}

}  // namespace

Result<std::optional<std::string>> read_small_file(const std::filesystem::path& path,
                                                   std::uintmax_t max_bytes) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // This is tested before ec, so a missing file yields empty content whatever ec holds.
  if (status.type() == std::filesystem::file_type::not_found) return std::optional<std::string>{};
  if (ec) return file_error(path, ec.message());
  if (!std::filesystem::is_regular_file(status)) return file_error(path, "not a regular file");
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return file_error(path, ec.message());
  if (size > max_bytes) return file_error(path, "too large");

  std::ifstream in(path, std::ios::binary);
  if (!in) return file_error(path, "cannot be opened");
  std::string text;
  text.reserve(static_cast<size_t>(size));
  // The size can change under us; read no more than the limit allows.
  char buffer[8192];
  // The loop keeps going while a full buffer was read, or while a short final read still returned
  // bytes. The check after each append holds the limit even if the file grew after file_size.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > max_bytes) return file_error(path, "too large");
  }
  if (in.bad()) return file_error(path, "cannot be read");
  return std::optional<std::string>(std::move(text));
}

Result<void> write_json_file(const std::filesystem::path& path, std::string_view text) {
  std::error_code ec;
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return file_error(path, "cannot create its directory: " + ec.message());
  }
  return replace_file_contents(path, text);
}

}  // namespace hm::fw
