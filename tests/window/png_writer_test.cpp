#include <gtest/gtest.h>

#include "app/window/png_writer.h"
#include "tests/window/png_reader.h"

using namespace trelvona;

TEST(PngWriter, WhatIsWrittenReadsBackPixelForPixel) {
  const int w = 37, h = 11;
  std::vector<std::uint8_t> rgb(static_cast<size_t>(w * h * 3));
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>((i * 7919) % 251);
  PngImage img;
  std::string error;
  ASSERT_TRUE(PngReader::Decode(PngWriter::Encode(w, h, rgb), img, error)) << error;
  EXPECT_EQ(img.width, w);
  EXPECT_EQ(img.height, h);
  EXPECT_EQ(img.rgb, rgb);
}

TEST(PngWriter, ACorruptedByteIsCaughtByTheChecksum) {
  std::vector<std::uint8_t> rgb(4 * 4 * 3, 200);
  auto bytes = PngWriter::Encode(4, 4, rgb);
  bytes[20] ^= 0x01;  // inside IHDR
  PngImage img;
  std::string error;
  EXPECT_FALSE(PngReader::Decode(bytes, img, error));
}
