/*
 * Checks the embedded logo and the bundled icon files at the byte level. header reads width,
 * height, bit depth, colour type and interlace straight from the IHDR chunk. decode_rgba expands a
 * PNG to RGBA pixels through libpng's simplified API. LogoTest decodes the embedded logo once per
 * suite and shares the bytes and pixels with its tests. The icon tests read files from
 * HM_TEST_ICONS_DIR and walk the ICO directory and the ICNS entry list to reach each embedded PNG.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "framework/asset_provider.h"
#include "row_name.h"

namespace hm {
extern const fw::EmbeddedAssetTable EMBEDDED_ASSETS;
namespace {

using Bytes = std::vector<unsigned char>;
using Pixel = std::array<uint8_t, 4>;

// A file that cannot be opened records a failure and yields no bytes.
Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Big-endian order, as PNG and ICNS store sizes and lengths.
uint32_t be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The header facts, read straight from IHDR so that no conversion hides them.
struct Header {
  uint32_t width = 0, height = 0;
  int bit_depth = 0, colour_type = -1, interlace = -1;
};

// 33 bytes is the least that holds the 8-byte signature, the 4-byte chunk length, the 4-byte type,
// the 13 bytes of IHDR data and the 4-byte CRC. Width sits at 16, height at 20, bit depth at 24,
// colour type at 25 and interlace at 28. Anything shorter or malformed returns the default Header,
// whose zero and -1 fields fail every check.
Header header(const Bytes& png) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (png.size() < 33 || !std::equal(kSignature, kSignature + 8, png.begin()) ||
      std::string(png.begin() + 12, png.begin() + 16) != "IHDR") {
    return {};
  }
  return {be32(&png[16]), be32(&png[20]), png[24], png[25], png[28]};
}

std::vector<Pixel> decode_rgba(const Bytes& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Any libpng failure returns no pixels, which the size checks then catch.
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  image.format = PNG_FORMAT_RGBA;
  // One Pixel per image pixel; the row stride of 0 below tells libpng the rows are packed with no
  // padding.
  std::vector<Pixel> pixels(size_t(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  return pixels;
}

class LogoTest : public ::testing::Test {
 protected:
  // The decode runs once for the whole suite, and the raw pointers live until TearDownTestSuite.
  static void SetUpTestSuite() {
    const auto asset = fw::AssetProvider(EMBEDDED_ASSETS).get("/logo.png");
    ASSERT_TRUE(asset.has_value());
    png_ = new Bytes(asset->bytes);
    pixels_ = new std::vector<Pixel>(decode_rgba(*png_));
  }
  static void TearDownTestSuite() {
    delete png_;
    delete pixels_;
  }
  static const std::vector<Pixel>& pixels() { return *pixels_; }
  static const Bytes& png() { return *png_; }

 private:
  static inline Bytes* png_ = nullptr;
  static inline std::vector<Pixel>* pixels_ = nullptr;
};

// The only RGBA values the logo may contain; kClear is fully transparent black.
constexpr Pixel kClear{0, 0, 0, 0}, kTeal{0x1A, 0x96, 0x96, 255},
    kLightGreen{0x3A, 0xA0, 0x69, 255}, kGreen{0x17, 0xA9, 0x4A, 255}, kBlue{0x1E, 0x84, 0xBE, 255};

TEST_F(LogoTest, Is1024SquareEightBitRgbaNotInterlaced) {
  const Header h = header(png());
  EXPECT_EQ(h.width, 1024u);
  EXPECT_EQ(h.height, 1024u);
  EXPECT_EQ(h.bit_depth, 8);
  EXPECT_EQ(h.colour_type, PNG_COLOR_TYPE_RGBA);
  EXPECT_EQ(h.interlace, PNG_INTERLACE_NONE);
  EXPECT_EQ(pixels().size(), 1024u * 1024u);
}

TEST_F(LogoTest, HasOnlyFivePixelValuesInTheirShares) {
  // std::array compares lexicographically, so Pixel can serve as a map key.
  std::map<Pixel, size_t> counts;
  for (const Pixel& p : pixels())
    ++counts[p];
  const std::map<Pixel, double> expected_percent{
      {kClear, 76.1}, {kTeal, 9.6}, {kLightGreen, 9.5}, {kGreen, 4.6}, {kBlue, 0.2}};
  // This is checked before the loop because counts[pixel] below inserts a zero entry for a missing
  // colour.
  EXPECT_EQ(counts.size(), expected_percent.size());
  for (const auto& [pixel, percent] : expected_percent) {
    // The share is in percent, with a tolerance of 0.3 points; for example, 0.2% of 1,048,576
    // pixels is about 2,097 pixels of kBlue.
    const double share = 100.0 * counts[pixel] / pixels().size();
    EXPECT_NEAR(share, percent, 0.3)
        << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2]) << "," << int(pixel[3]);
  }
}

TEST_F(LogoTest, MarkFillsItsBoxExactly) {
  // The bounds start outside the image, so the first opaque pixel sets all four.
  int min_x = 1024, max_x = -1, min_y = 1024, max_y = -1;
  for (int y = 0; y < 1024; ++y) {
    for (int x = 0; x < 1024; ++x) {
      // Row-major index; only fully transparent pixels are skipped.
      if (pixels()[size_t(y) * 1024 + x][3] == 0) continue;
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
    }
  }
  // The mark spans columns 206 to 849 and rows 198 to 883, a box 644 by 686 pixels.
  EXPECT_EQ(min_x, 206);
  EXPECT_EQ(max_x, 849);
  EXPECT_EQ(min_y, 198);
  EXPECT_EQ(max_y, 883);
}

struct IconFile {
  const char* name;
  uint32_t size;
};

class IconPngTest : public ::testing::TestWithParam<IconFile> {};

TEST_P(IconPngTest, IsSquareRgbaOfItsSize) {
  const Bytes png = read_file(std::string(HM_TEST_ICONS_DIR "/") + GetParam().name);
  const Header h = header(png);
  EXPECT_EQ(h.width, GetParam().size);
  EXPECT_EQ(h.height, GetParam().size);
  EXPECT_EQ(h.bit_depth, 8);
  EXPECT_EQ(h.colour_type, PNG_COLOR_TYPE_RGBA);
  EXPECT_EQ(decode_rgba(png).size(), size_t(GetParam().size) * GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Bundle, IconPngTest,
                         ::testing::Values(IconFile{"32x32.png", 32}, IconFile{"128x128.png", 128},
                                           IconFile{"128x128@2x.png", 256}),
                         [](const auto& info) { return test::row_name(info.param.name); });

TEST(IconFilesTest, IcoHoldsSixPngSizes) {
  const Bytes ico = read_file(HM_TEST_ICONS_DIR "/icon.ico");
  ASSERT_GE(ico.size(), 6u);
  // ICO fields are little-endian; le32 joins two 16-bit halves.
  const auto le16 = [&](size_t at) { return unsigned(ico[at] | ico[at + 1] << 8); };
  const auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
  // Field 0 is reserved and must be 0, field 2 is type 1 for icons, and field 4 is the image
  // count.
  EXPECT_EQ(le16(0), 0u);
  EXPECT_EQ(le16(2), 1u);
  ASSERT_EQ(le16(4), 6u);
  ASSERT_GE(ico.size(), 6u + 6 * 16);
  std::vector<uint32_t> sizes;
  for (size_t i = 0; i < 6; ++i) {
    // Directory entries are 16 bytes each after the 6-byte header; bytes 8 and 12 of an entry hold
    // the image length and offset.
    const size_t entry = 6 + 16 * i;
    const size_t length = le32(entry + 8), offset = le32(entry + 12);
    ASSERT_LE(offset + length, ico.size());
    const Header h = header(Bytes(ico.begin() + offset, ico.begin() + offset + length));
    // A width byte of 0 stands for 256 in the ICO directory.
    EXPECT_EQ(h.width, ico[entry] == 0 ? 256u : ico[entry]);
    EXPECT_EQ(h.colour_type, PNG_COLOR_TYPE_RGBA);
    sizes.push_back(h.width);
  }
  EXPECT_EQ(sizes, (std::vector<uint32_t>{16, 32, 48, 64, 128, 256}));
}

TEST(IconFilesTest, IcnsEntriesArePngs) {
  const Bytes icns = read_file(HM_TEST_ICONS_DIR "/icon.icns");
  ASSERT_GE(icns.size(), 8u);
  EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
  // The length after the magic covers the whole file.
  EXPECT_EQ(be32(&icns[4]), icns.size());
  size_t entries = 0;
  // Each entry is a 4-byte type, then a 4-byte big-endian length that counts those 8 bytes, then
  // the image data; the length check keeps the loop moving forward.
  for (size_t at = 8; at < icns.size(); ++entries) {
    ASSERT_LE(at + 8, icns.size());
    const size_t length = be32(&icns[at + 4]);
    ASSERT_GT(length, 8u);
    ASSERT_LE(at + length, icns.size());
    const Header h = header(Bytes(icns.begin() + at + 8, icns.begin() + at + length));
    // A width of 0 means header found no PNG; the message then names the entry's type.
    EXPECT_GT(h.width, 0u) << std::string(icns.begin() + at, icns.begin() + at + 4);
    EXPECT_EQ(h.width, h.height);
    at += length;
  }
  EXPECT_GE(entries, 5u);
}

}  // namespace
}  // namespace hm
