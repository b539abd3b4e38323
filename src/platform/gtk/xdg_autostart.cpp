#include "platform/gtk/xdg_autostart.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "framework/file_replace.h"
#include "framework/json_file.h"
#include "framework/png_image.h"
#include "platform/gtk/xdg_autostart_entry.h"

namespace hm::gtk {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kMaxEntryBytes = 1 << 20;

fw::Error entry_error(const fs::path& entry, const std::string& what) {
  return fw::Error::make(fw::errc::kPlatform, "start at sign-in: " + entry.string() + ": " + what);
}

std::vector<std::string> split_at_colons(const char* value) {
  std::vector<std::string> names;
  std::string name;
  for (const char* p = value ? value : ""; *p; ++p) {
    if (*p == ':') {
      if (!name.empty()) names.push_back(name);
      name.clear();
    } else {
      name += *p;
    }
  }
  if (!name.empty()) names.push_back(name);
  return names;
}

// Where the session finds a command given by name only: the first match along PATH.
std::optional<fs::path> find_in_path(const std::string& name) {
  for (const auto& dir : split_at_colons(std::getenv("PATH"))) {
    std::error_code ec;
    const fs::path candidate = fs::path(dir) / name;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

bool XdgAutostart::starts_this_program(const std::vector<std::string>& command) const {
  if (argv_.empty() || command.size() != argv_.size() ||
      !std::equal(command.begin() + 1, command.end(), argv_.begin() + 1)) {
    return false;
  }
  const std::string& program = command.front();
  if (program == argv_.front()) return true;
  std::optional<fs::path> path;
  if (program.find('/') == std::string::npos) {
    path = find_in_path(program);
  } else if (fs::path(program).is_absolute()) {
    path = program;
  }
  // Another spelling of the same file (a link, "..", doubled slashes) starts this program too;
  // a path where nothing or something else lives does not.
  std::error_code ec;
  return path && fs::equivalent(*path, argv_.front(), ec) && !ec;
}

std::string XdgAutostart::write_icon() const {
  if (!icon_) return {};
  auto png = fw::encode_png(icon_->image);
  if (!png) return {};  // an entry without an icon still starts the program
  std::error_code ec;
  fs::create_directories(icon_->file.parent_path(), ec);
  if (ec) return {};                                             // as above
  if (!fw::replace_file_contents(icon_->file, *png)) return {};  // as above
  return icon_->file.string();
}

fw::Result<void> XdgAutostart::enable() {
  std::error_code ec;
  fs::create_directories(entry_.parent_path(), ec);
  if (ec) return entry_error(entry_, "cannot create its directory: " + ec.message());
  // The icon first, so the entry never names a file that is not there yet.
  const std::string icon = write_icon();
  return fw::replace_file_contents(entry_, autostart_entry_text(name_, argv_, icon));
}

fw::Result<void> XdgAutostart::disable() {
  std::error_code ec;
  fs::remove(entry_, ec);  // an entry that is already gone is disabled
  if (ec) return entry_error(entry_, "cannot be removed: " + ec.message());
  return fw::ok();
}

fw::Result<bool> XdgAutostart::is_enabled() {
  auto text = fw::read_small_file(entry_, kMaxEntryBytes);
  if (!text) return text.error();
  if (!*text) return false;
  if (!autostart_entry_active(**text, split_at_colons(std::getenv("XDG_CURRENT_DESKTOP")))) {
    return false;
  }
  const auto command = autostart_entry_command(**text);
  return command && starts_this_program(*command);
}

}  // namespace hm::gtk
