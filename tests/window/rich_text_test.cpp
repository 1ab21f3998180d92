/*
 * Pins down how markup becomes coloured runs of text, line by line, and what Plain leaves when the
 * colours are dropped. Recognised tags vanish from the text, while unknown or malformed ones stay
 * as typed.
 */
#include "app/window/rich_text.h"

#include <gtest/gtest.h>

using namespace trelvona;

TEST(RichText, ColourTagsColourTheirTextOnly) {
  Color base = Color::White();
  auto lines = RichText::Lines("Money <color=#FF0000>120</color> left", base, true);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].size(), 3u);
  EXPECT_EQ(lines[0][0], (TextRun{"Money ", base}));
  EXPECT_EQ(lines[0][1], (TextRun{"120", Color::FromBytes(255, 0, 0)}));
  EXPECT_EQ(lines[0][2], (TextRun{" left", base}));
}

TEST(RichText, AlphaNestingAndStrippedTags) {
  // The last two hex digits are alpha, so 80 gives 128. Closing the inner colour must bring back
  // the outer one for D, alpha included, not the base colour.
  auto lines = RichText::Lines("<b>A<color=#00FF0080>B<color=#0000FF>C</color>D</color></b><size=40>E</size>",
                               Color::Black(), true);
  ASSERT_EQ(lines.size(), 1u);
  std::vector<TextRun> want{{"A", Color::Black()},
                            {"B", Color::FromBytes(0, 255, 0, 128)},
                            {"C", Color::FromBytes(0, 0, 255)},
                            {"D", Color::FromBytes(0, 255, 0, 128)},
                            {"E", Color::Black()}};
  EXPECT_EQ(lines[0], want);
}

TEST(RichText, PlainWhenRichTextIsOffAndUnknownTagsStay) {
  auto off = RichText::Lines("<color=#FF0000>x</color>", Color::White(), false);
  ASSERT_EQ(off[0].size(), 1u);
  EXPECT_EQ(off[0][0].text, "<color=#FF0000>x</color>");
  // The line break survives too, since Plain returns one string rather than separate lines.
  EXPECT_EQ(RichText::Plain("a <wave>b</wave>\n<color=#123456>c</color>"), "a <wave>b</wave>\nc");
  // A broken colour is not markup.
  EXPECT_EQ(RichText::Plain("<color=#12>x"), "<color=#12>x");
}
