/*
 * Checks and converts text encodings with GLib for code that needs UTF-8.
 */
#include "platform/gtk/utf8_text.h"

#include <glib.h>

namespace hm::gtk {

// For example, "a\0b" checks "a" and then "b"; a trailing NUL leaves an empty last piece, which
// passes.
bool is_utf8(std::string_view text) {
  // Each piece between NUL bytes is checked on its own.
  while (true) {
    const auto nul = text.find('\0');
    const auto piece = text.substr(0, nul);
    if (!g_utf8_validate_len(piece.data(), piece.size(), nullptr)) return false;
    if (nul == std::string_view::npos) return true;
    text.remove_prefix(nul + 1);
  }
}

std::optional<std::string> latin1_to_utf8(std::string_view text) {
  gsize size = 0;
  // The length is passed, so NUL bytes inside text are converted too, and size keeps them in the
  // result; a conversion error gives nullopt.
  gchar* converted = g_convert(text.data(), static_cast<gssize>(text.size()), "UTF-8", "ISO-8859-1",
                               nullptr, &size, nullptr);
  if (converted == nullptr) return std::nullopt;
  std::string result(converted, size);
  g_free(converted);
  return result;
}

}  // namespace hm::gtk
