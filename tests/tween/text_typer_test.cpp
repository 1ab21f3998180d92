#include "platform/tween/text_typer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trelvona {
namespace {

struct Case {
  const char* text;
  bool richText;
  std::size_t count;
  const char* expected;
};

TEST(TextTyper, PrefixesKeepTagsWholeAndClosed) {
  const Case cases[] = {
      {"12345", true, 3, "123"},
      {"12345", true, 0, ""},
      {"<color=#FF0000>123</color>4", true, 0, ""},
      {"<color=#FF0000>123</color>4", true, 1, "<color=#FF0000>1</color>"},
      // The closing tag right behind the last shown character is its own, not added.
      {"<color=#FF0000>123</color>4", true, 3, "<color=#FF0000>123</color>"},
      {"<color=#FF0000>123</color>4", true, 4, "<color=#FF0000>123</color>4"},
      // Nested tags close innermost first; a tag opening after the last shown character
      // does not appear at all.
      {"<b>a<i>bc</i></b>d", true, 2, "<b>a<i>b</i></b>"},
      {"<b>a<i>bc</i></b>d", true, 1, "<b>a</b>"},
      {"<size=20><color=#00FF00>ok</color></size>!", true, 1, "<size=20><color=#00FF00>o</color></size>"},
      // Tag names match regardless of case, as the renderer reads them.
      {"<B>ab</b>", true, 1, "<B>a</b>"},
      // A tag without a closing partner is shown whole and never closed.
      {"<sprite=1>ab", true, 1, "<sprite=1>a"},
      {"<b>x<i>y</b>z", true, 2, "<b>x<i>y</b>"},
      // Angle brackets that do not form a tag are characters.
      {"a < b > c", true, 3, "a <"},
      {"<3 you", true, 2, "<3"},
      {"1 <b 2", true, 4, "1 <b"},
      // A character of several bytes is never split.
      {"Größe", true, 3, "Grö"},
      // Without rich text the tags are typed like any other text.
      {"<b>ab</b>", false, 2, "<b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.count));
    EXPECT_EQ(TextTyper(c.text, c.richText).Prefix(c.count), c.expected);
  }
}

TEST(TextTyper, CountsWhatTheReaderSees) {
  EXPECT_EQ(TextTyper("<color=#FF0000>123</color>4", true).VisibleLength(), 4u);
  EXPECT_EQ(TextTyper("<color=#FF0000>123</color>4", false).VisibleLength(), 27u);
  EXPECT_EQ(TextTyper("Größe", true).VisibleLength(), 5u);
  EXPECT_EQ(TextTyper("a < b", true).VisibleLength(), 5u);
  EXPECT_EQ(TextTyper("", true).Prefix(0), "");
}

// Removes the tags of a prefix and checks on the way that they nest and all close.
std::string VisibleTextOfBalanced(const std::string& prefix) {
  std::vector<std::string> open;
  std::string visible;
  for (std::size_t i = 0; i < prefix.size();) {
    if (prefix[i] != '<') {
      visible += prefix[i++];
      continue;
    }
    std::size_t end = prefix.find('>', i);
    std::string tag = prefix.substr(i + 1, end - i - 1);
    i = end + 1;
    if (tag[0] == '/') {
      EXPECT_FALSE(open.empty()) << prefix;
      if (open.empty()) continue;
      EXPECT_EQ(open.back(), tag.substr(1)) << prefix;
      open.pop_back();
    } else {
      open.push_back(tag.substr(0, tag.find('=')));
    }
  }
  EXPECT_TRUE(open.empty()) << prefix;
  return visible;
}

TEST(TextTyper, EveryPrefixIsBalancedAndShowsTheLeadingCharacters) {
  const std::string text = "Top <b>speed <color=#FF0000>2<i>4</i>0</color></b> km/h <size=30>max</size>";
  const std::string plain = "Top speed 240 km/h max";
  TextTyper typer(text, true);
  ASSERT_EQ(typer.VisibleLength(), plain.size());
  for (std::size_t n = 0; n <= plain.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(VisibleTextOfBalanced(typer.Prefix(n)), plain.substr(0, n));
  }
  EXPECT_EQ(typer.Prefix(plain.size()), text);
}

}  // namespace
}  // namespace trelvona
