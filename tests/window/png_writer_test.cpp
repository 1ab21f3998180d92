/*
 * Checks the PNG writer and reader against each other: an encoded picture must decode to the same
 * bytes, and bad input must be refused on both sides. The damage cases each spoil a fresh copy of
 * one good file, so they don't affect one another.
 */
#include "app/window/png_writer.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/window/png_reader.h"

using namespace trelvona;

TEST(PngWriter, WhatIsWrittenReadsBackPixelForPixel) {
  const int w = 37, h = 11;
  std::vector<std::uint8_t> rgb(static_cast<size_t>(w * h * 3));
  // The pattern repeats every 251 bytes while a row has 111, so neighbouring rows differ and a
  // shifted or swapped row would show.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>((i * 7919) % 251);
  PngImage img;
  std::string error;
  ASSERT_TRUE(PngReader::Decode(PngWriter::Encode(w, h, rgb), img, error)) << error;
  EXPECT_EQ(img.width, w);
  EXPECT_EQ(img.height, h);
  EXPECT_EQ(img.rgb, rgb);
}

TEST(PngWriter, NothingIsEncodedForAnEmptyOrShortPicture) {
  EXPECT_TRUE(PngWriter::Encode(0, 4, {}).empty());
  EXPECT_TRUE(PngWriter::Encode(4, 4, std::vector<std::uint8_t>(4 * 4 * 3 - 1)).empty());
  // Twelve bytes are exactly right for 2 × 2 pixels, leaving the path as the reason to fail.
  EXPECT_FALSE(PngWriter::Write("/nonexistent-folder/shot.png", 2, 2, std::vector<std::uint8_t>(12)));
}

TEST(PngReader, ADamagedFileIsRefusedWithAReason) {
  const std::vector<std::uint8_t> good = PngWriter::Encode(16, 16, std::vector<std::uint8_t>(16 * 16 * 3, 200));
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  const Case cases[] = {
      {"empty", [](auto& b) { b.clear(); }},
      {"not a PNG", [](auto& b) { b[1] = 'X'; }},
      {"cut after the header", [](auto& b) { b.resize(33); }},
      {"cut inside the pixels", [](auto& b) { b.resize(b.size() / 2); }},
      {"a height far too large", [](auto& b) { b[20] ^= 0x01; }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = good;
    c.damage(bytes);
    PngImage img;
    std::string error;
    EXPECT_FALSE(PngReader::Decode(bytes, img, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}
