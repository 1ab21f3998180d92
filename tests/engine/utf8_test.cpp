// The one walk over UTF-8 text: which texts are well formed, how characters are counted,
// and where a cut by characters or by bytes falls, for good and bad bytes alike.
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace trelvona {
namespace {

// Checks validity and both lengths over one table, so that they agree on bad input: in these cases
// every byte of a broken sequence counts as one character and one UTF-16 unit.
TEST(Utf8, WellFormedTruncatedOverlongAndInvalidSequences) {
  struct Case {
    const char* what;
    std::string text;
    bool valid;
    size_t characters;  // a byte that starts no character counts as one
    // A character above U+FFFF takes two UTF-16 units, which is why the four-byte cases have 1
    // character but 2 units.
    size_t utf16;
  };
  // Some literals are split before an "A" because it is a hex digit and would be read as part of
  // the escape. The text with a nul gives its length, as a plain literal would end there.
  const Case cases[] = {
      {"empty", "", true, 0, 0},
      {"ascii", "Plain ASCII", true, 11, 11},
      {"two bytes", "\xC3\x89mile", true, 5, 5},
      {"three bytes", "\xE2\x82\xAC", true, 1, 1},
      {"four bytes", "\xF0\x9F\x9A\x97", true, 1, 2},
      {"largest", "\xF4\x8F\xBF\xBF", true, 1, 2},
      {"nul inside", std::string("a\0b", 3), true, 3, 3},
      {"truncated two", "\xC3", false, 1, 1},
      {"truncated three",
       "\xE2\x82"
       "A",
       false, 3, 3},
      {"truncated four",
       "\xF0\x9F\x9A"
       "A",
       false, 4, 4},
      {"overlong two", "\xC0\xAF", false, 2, 2},
      {"overlong C1", "\xC1\xBF", false, 2, 2},
      {"overlong three", "\xE0\x80\xAF", false, 3, 3},
      {"overlong four", "\xF0\x80\x80\xAF", false, 4, 4},
      {"surrogate", "\xED\xA0\x80", false, 3, 3},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, 4, 4},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", false, 5, 5},
      {"lone continuation", "a\x80", false, 2, 2},
      {"not UTF-8 at all", "\xff\xfe", false, 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.what;
    EXPECT_EQ(Utf8Length(c.text), c.characters) << c.what;
    EXPECT_EQ(Utf16Length(c.text), c.utf16) << c.what;
  }
  EXPECT_EQ(DecodeUtf8("\xF0\x9F\x9A\x97", 0).point, U'\U0001F697');
  EXPECT_EQ(DecodeUtf8("\xC3\x89", 0).point, U'\u00C9');
}

TEST(Utf8, CutsFallBetweenCharacters) {
  // Seven characters in 11 bytes: É fills bytes 0 and 1, the four letters 2 to 5, the car 6 to 9
  // and x byte 10.
  const std::string text = "\xC3\x89mile\xF0\x9F\x9A\x97x";  // É m i l e 🚗 x
  EXPECT_EQ(Utf8Prefix(text, 0), "");
  EXPECT_EQ(Utf8Prefix(text, 2), "\xC3\x89m");
  EXPECT_EQ(Utf8Prefix(text, 6), "\xC3\x89mile\xF0\x9F\x9A\x97");
  EXPECT_EQ(Utf8Prefix(text, 99), text);
  EXPECT_EQ(Utf8Prefix("\xE2\x82"
                       "AB",
                       3),
            "\xE2\x82"
            "A")
      << "a truncated sequence swallows no letter";

  EXPECT_EQ(Utf8PrefixBytes(text, 1), "");
  EXPECT_EQ(Utf8PrefixBytes(text, 2), "\xC3\x89");
  // Nine bytes would end inside the car, so the cut moves back to its start at byte 6. Ten bytes
  // take it whole.
  EXPECT_EQ(Utf8PrefixBytes(text, 9), "\xC3\x89mile");
  EXPECT_EQ(Utf8PrefixBytes(text, 10), "\xC3\x89mile\xF0\x9F\x9A\x97");
  EXPECT_EQ(Utf8PrefixBytes(text, 99), text);

  EXPECT_EQ(Utf8PreviousStart(text, text.size()), text.size() - 1);
  EXPECT_EQ(Utf8PreviousStart(text, text.size() - 1), 6u) << "back over the whole four bytes";
  EXPECT_EQ(Utf8PreviousStart(text, 2), 0u);
  EXPECT_EQ(Utf8PreviousStart(text, 0), 0u);
  EXPECT_EQ(Utf8PreviousStart("a\x80\x80", 3), 2u) << "stray continuation bytes go one at a time";
}

}  // namespace
}  // namespace trelvona
