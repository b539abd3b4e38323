#include "framework/png_image.h"

#include <png.h>

#include <cstring>

namespace hm::fw {

Result<RgbaImage> decode_png(std::span<const unsigned char> bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    return Error::make(errc::kPlatform, std::string("not a readable PNG: ") + image.message);
  }
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = image.width;
  out.height = image.height;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    return Error::make(errc::kPlatform, "cannot decode the PNG: " + message);
  }
  return out;
}

}  // namespace hm::fw
