#include "config/window_icon.h"

#include <span>
#include <string_view>

#include "framework/png_image.h"

namespace hm::icons {
extern const std::string_view kWindowIconPng;  // generated from icons/128x128.png
}  // namespace hm::icons

namespace hm {

fw::Result<fw::RgbaImage> load_default_window_icon() {
  const auto& png = icons::kWindowIconPng;
  return fw::decode_png(std::span(reinterpret_cast<const unsigned char*>(png.data()), png.size()));
}

}  // namespace hm
