#include "framework/facilities/http_client.h"

#include "framework/ascii.h"

namespace hm::fw {

std::optional<std::string_view> HttpResponseHead::header(std::string_view name) const {
  const std::string wanted = ascii_lower(name);
  for (const auto& h : headers) {
    if (ascii_lower(h.name) == wanted) return std::string_view(h.value);
  }
  return std::nullopt;
}

}  // namespace hm::fw
