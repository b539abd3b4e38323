#include "platform/gtk/xdg_autostart_entry.h"

#include <algorithm>
#include <map>
#include <utility>

namespace hm::gtk {
namespace {

using Keys = std::map<std::string, std::string, std::less<>>;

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

std::string unescape_string_value(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:  // not an escape of the key file: kept as written
        out += '\\';
        out += value[i];
    }
  }
  return out;
}

// "%%" is a percent sign; every other field code stands for files, addresses or the entry's own
// details that a start at sign-in does not pass.
std::string expand_field_codes(std::string_view command) {
  std::string out;
  for (size_t i = 0; i < command.size(); ++i) {
    if (command[i] != '%' || i + 1 == command.size()) {
      out += command[i];
    } else if (command[++i] == '%') {
      out += '%';
    }
  }
  return out;
}

// Splits as a shell would for the quoting the format allows: double quotes with backslash escapes
// inside, and, as readers accept them, single quotes and backslashes outside quotes.
std::optional<std::vector<std::string>> split_command(std::string_view command) {
  std::vector<std::string> argv;
  std::string arg;
  bool in_arg = false;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_arg) argv.push_back(std::exchange(arg, {}));
      in_arg = false;
      continue;
    }
    in_arg = true;
    if (c == '"' || c == '\'') {
      const char quote = c;
      for (++i;; ++i) {
        if (i == command.size()) return std::nullopt;  // the quote is never closed
        if (command[i] == quote) break;
        if (quote == '"' && command[i] == '\\' && i + 1 < command.size() &&
            std::string_view("\"`$\\").find(command[i + 1]) != std::string_view::npos) {
          ++i;
        }
        arg += command[i];
      }
    } else if (c == '\\' && i + 1 < command.size()) {
      arg += command[++i];
    } else {
      arg += c;
    }
  }
  if (in_arg) argv.push_back(arg);
  return argv;
}

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// The keys of the "[Desktop Entry]" group, values as written; a later key wins. None when the
// text has no such group.
std::optional<Keys> desktop_entry_keys(std::string_view text) {
  Keys keys;
  bool found = false;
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
      found = found || in_main_group;
      continue;
    }
    if (!in_main_group) continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    keys[std::string(trim(line.substr(0, eq)))] = std::string(trim(line.substr(eq + 1)));
  }
  if (!found) return std::nullopt;
  return keys;
}

std::string_view value_of(const Keys& keys, std::string_view key) {
  const auto it = keys.find(key);
  return it == keys.end() ? std::string_view() : std::string_view(it->second);
}

bool is_true(std::string_view value) {
  return value == "true" || value == "1";
}

bool is_false(std::string_view value) {
  return value == "false" || value == "0";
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

std::string autostart_entry_text(std::string_view name, const std::vector<std::string>& argv,
                                 std::string_view icon) {
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + escape_string_value(name) + "\n";
  text += "Exec=" + desktop_exec_value(argv) + "\n";
  if (!icon.empty()) text += "Icon=" + escape_string_value(icon) + "\n";
  text += "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
  return text;
}

bool autostart_entry_active(std::string_view text,
                            const std::vector<std::string>& current_desktops) {
  const auto keys = desktop_entry_keys(text);
  if (!keys) return false;
  if (is_true(value_of(*keys, "Hidden"))) return false;
  if (is_false(value_of(*keys, "X-GNOME-Autostart-enabled"))) return false;
  if (keys->contains("OnlyShowIn") &&
      !any_in(current_desktops, split_list(value_of(*keys, "OnlyShowIn")))) {
    return false;
  }
  return !any_in(current_desktops, split_list(value_of(*keys, "NotShowIn")));
}

std::optional<std::vector<std::string>> autostart_entry_command(std::string_view text) {
  const auto keys = desktop_entry_keys(text);
  if (!keys) return std::nullopt;
  auto argv = split_command(expand_field_codes(unescape_string_value(value_of(*keys, "Exec"))));
  if (!argv || argv->empty()) return std::nullopt;
  return argv;
}

}  // namespace hm::gtk
