/*
 * Tests the GTK-side conversion of packed RGBA pixels into ARGB bytes, the result for an empty
 * image, and pixel data too short for the stated size.
 */
#include "platform/gtk/argb_pixmap.h"

#include <gtest/gtest.h>

namespace hm {
namespace {

TEST(ArgbPixmap, MovesAlphaFirstInNetworkOrder) {
  fw::RgbaImage image{2, 1, {0x10, 0x20, 0x30, 0x40, 0xaa, 0xbb, 0xcc, 0xdd}};
  auto pixmap = gtk::argb_pixmap_from_rgba(image);
  ASSERT_TRUE(pixmap.ok()) << pixmap.error().message;
  EXPECT_EQ(pixmap->width, 2);
  EXPECT_EQ(pixmap->height, 1);
  EXPECT_EQ(pixmap->argb, (std::vector<uint8_t>{0x40, 0x10, 0x20, 0x30, 0xdd, 0xaa, 0xbb, 0xcc}));
}

TEST(ArgbPixmap, EmptyImageGivesEmptyPixmap) {
  auto pixmap = gtk::argb_pixmap_from_rgba(fw::RgbaImage{});
  ASSERT_TRUE(pixmap.ok());
  EXPECT_TRUE(pixmap->argb.empty());
}

TEST(ArgbPixmap, PixelsShortOfTheSizeFail) {
  // A 2 by 2 image needs 2*2*4 = 16 bytes, but only 12 are given, which is enough for three
  // pixels.
  auto pixmap = gtk::argb_pixmap_from_rgba(fw::RgbaImage{2, 2, std::vector<uint8_t>(12)});
  ASSERT_FALSE(pixmap.ok());
  EXPECT_EQ(pixmap.error().code, fw::errc::kInvalidArgument);
}

}  // namespace
}  // namespace hm
