/*
 * Decodes the embedded PNG copies of the application icon into RGBA images, one per size from 16
 * to 256 px, in ascending order; the first PNG that fails to decode aborts the whole list with its
 * error.
 */
#include "config/window_icon.h"

#include <span>
#include <string_view>

#include "framework/png_image.h"

namespace hm::icons {
// Generated from icons/: 16 to 128 px, and 128x128@2x.png as 256 px.
extern const std::string_view kIcon16, kIcon22, kIcon24, kIcon32, kIcon48, kIcon64, kIcon128,
    kIcon256;
}  // namespace hm::icons

namespace hm {

fw::Result<std::vector<fw::RgbaImage>> load_window_icons() {
  std::vector<fw::RgbaImage> icons;
  for (const auto* png : {&icons::kIcon16, &icons::kIcon22, &icons::kIcon24, &icons::kIcon32,
                          &icons::kIcon48, &icons::kIcon64, &icons::kIcon128, &icons::kIcon256}) {
    auto image =
        fw::decode_png(std::span(reinterpret_cast<const unsigned char*>(png->data()), png->size()));
    if (!image) return image.error();
    icons.push_back(std::move(image).value());
  }
  return icons;
}

}  // namespace hm
