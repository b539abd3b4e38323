#include "platform/gtk/xdg_autostart_entry.h"

#include <algorithm>

namespace hm::gtk {
namespace {

// Inside double quotes these four keep a backslash before them.
std::string quote_argument(std::string_view arg) {
  std::string out = "\"";
  for (const char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// The key file's own escapes, which a reader undoes before it splits the command line.
std::string escape_string_value(std::string_view value) {
  std::string out;
  for (const char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

std::vector<std::string> split_list(std::string_view value) {
  std::vector<std::string> items;
  std::string item;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == ';') {
      item += ';';
      ++i;
    } else if (value[i] == ';') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += value[i];
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

bool any_in(const std::vector<std::string>& wanted, const std::vector<std::string>& listed) {
  return std::any_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
    return std::find(listed.begin(), listed.end(), w) != listed.end();
  });
}

}  // namespace

std::string desktop_exec_value(const std::vector<std::string>& argv) {
  std::string command;
  for (const auto& arg : argv) {
    if (!command.empty()) command += ' ';
    for (const char c : quote_argument(arg)) {
      command += c;
      if (c == '%') command += '%';
    }
  }
  return escape_string_value(command);
}

std::string autostart_entry_text(std::string_view name, const std::vector<std::string>& argv) {
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + escape_string_value(name) + "\n";
  text += "Exec=" + desktop_exec_value(argv) + "\n";
  text += "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
  return text;
}

bool autostart_entry_active(std::string_view text,
                            const std::vector<std::string>& current_desktops) {
  bool in_main_group = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, eq));
    const std::string_view value = trim(line.substr(eq + 1));
    if (key == "Hidden" && value == "true") return false;
    if (key == "OnlyShowIn" && !any_in(current_desktops, split_list(value))) return false;
    if (key == "NotShowIn" && any_in(current_desktops, split_list(value))) return false;
  }
  return true;
}

}  // namespace hm::gtk
