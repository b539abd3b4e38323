#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm::gtk {

// The text of an XDG autostart entry (Desktop Entry format). Plain text work, no GTK.

// The value of an "Exec" key that runs `argv` as given: each argument quoted and escaped as the
// freedesktop Desktop Entry format asks, "%" doubled so no field code is expanded, then the string
// escapes of the key file applied.
std::string desktop_exec_value(const std::vector<std::string>& argv);

// A whole entry starting `argv` under the display name `name`, with `icon` (a file's absolute
// path) as its icon unless it is empty.
std::string autostart_entry_text(std::string_view name, const std::vector<std::string>& argv,
                                 std::string_view icon = {});

// Whether a session on the desktops `current_desktops` (from XDG_CURRENT_DESKTOP) would start
// the entry: it has a "[Desktop Entry]" group, is not "Hidden", not switched off by
// "X-GNOME-Autostart-enabled=false", and not ruled out by "OnlyShowIn" or "NotShowIn".
bool autostart_entry_active(std::string_view text,
                            const std::vector<std::string>& current_desktops);

// The command line the entry runs, read back from its "Exec" key the way a session reads it: the
// key file's escapes undone, "%%" made "%" and other field codes dropped, then split into
// arguments with their quotes removed. None without a readable "Exec".
std::optional<std::vector<std::string>> autostart_entry_command(std::string_view text);

}  // namespace hm::gtk
