/*
 * Turns PNG bytes into RGBA pixels and back with libpng's simplified png_image API. Each function
 * zeroes a png_image and sets its version first, and reports any libpng failure as a platform
 * error carrying libpng's message. Decoding reads the header, picks RGBA as the output format and
 * sizes the buffer from it; encoding checks the pixel buffer against the image size, asks libpng
 * for the encoded size, then writes.
 */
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
  // The output format is chosen after the header is read, so libpng converts any source format to
  // RGBA.
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = image.width;
  out.height = image.height;
  // PNG_IMAGE_SIZE depends on the format just set: four bytes per pixel, so a 3x2 image takes 24
  // bytes.
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    return Error::make(errc::kPlatform, "cannot decode the PNG: " + message);
  }
  return out;
}

Result<std::string> encode_png(const RgbaImage& image) {
  // A 3x2 image needs exactly 24 bytes; any other length, or a zero side, is refused before libpng
  // is called.
  if (image.width == 0 || image.height == 0 ||
      image.rgba.size() != size_t{image.width} * image.height * 4) {
    return Error::make(errc::kInvalidArgument, "the image's pixels do not match its size");
  }
  png_image info;
  std::memset(&info, 0, sizeof info);
  info.version = PNG_IMAGE_VERSION;
  info.width = image.width;
  info.height = image.height;
  info.format = PNG_FORMAT_RGBA;
  // Asked once for the size, then written.
  png_alloc_size_t size = 0;
  // With no buffer, libpng only stores the needed byte count in `size`.
  if (!png_image_write_to_memory(&info, nullptr, &size, 0, image.rgba.data(), 0, nullptr)) {
    return Error::make(errc::kPlatform, std::string("cannot encode the PNG: ") + info.message);
  }
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&info, out.data(), &size, 0, image.rgba.data(), 0, nullptr)) {
    return Error::make(errc::kPlatform, std::string("cannot encode the PNG: ") + info.message);
  }
  // The second call stores the byte count actually written, which the string is trimmed to.
  out.resize(size);
  return out;
}

}  // namespace hm::fw
