#include "platform/gtk/xdg_autostart.h"

#include <cstdlib>
#include <system_error>

#include "framework/file_replace.h"
#include "framework/json_file.h"
#include "platform/gtk/xdg_autostart_entry.h"

namespace hm::gtk {
namespace {

constexpr std::uintmax_t kMaxEntryBytes = 1 << 20;

fw::Error entry_error(const std::filesystem::path& entry, const std::string& what) {
  return fw::Error::make(fw::errc::kPlatform, "start at sign-in: " + entry.string() + ": " + what);
}

std::vector<std::string> current_desktops() {
  std::vector<std::string> names;
  const char* value = std::getenv("XDG_CURRENT_DESKTOP");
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

}  // namespace

fw::Result<void> XdgAutostart::enable() {
  std::error_code ec;
  std::filesystem::create_directories(entry_.parent_path(), ec);
  if (ec) return entry_error(entry_, "cannot create its directory: " + ec.message());
  return fw::replace_file_contents(entry_, autostart_entry_text(name_, argv_));
}

fw::Result<void> XdgAutostart::disable() {
  std::error_code ec;
  std::filesystem::remove(entry_, ec);  // an entry that is already gone is disabled
  if (ec) return entry_error(entry_, "cannot be removed: " + ec.message());
  return fw::ok();
}

fw::Result<bool> XdgAutostart::is_enabled() {
  auto text = fw::read_small_file(entry_, kMaxEntryBytes);
  if (!text) return text.error();
  if (!*text) return false;
  return autostart_entry_active(**text, current_desktops());
}

}  // namespace hm::gtk
