// Names and chat lines as the service accepts them.
#include "platform/net/protocol/net_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace trelvona {
namespace {

TEST(NetTextTest, NamesArePrintableUtf8OfBoundedLength) {
  struct Case {
    std::string name;
    bool valid;
  };
  std::vector<Case> cases = {
      {"Player123", true},
      {"Çağrı's Room", true},        // accented letters, two-byte UTF-8
      {"車の部屋", true},            // three-byte UTF-8
      {std::string(32, 'a'), true},  // exactly the limit
      {std::string(33, 'a'), false},
      {"", false},
      {"   ", false},            // only spaces
      {"Ann\nHost: hi", false},  // a line break forges a line
      {"Ann\r", false},
      {"tab\there", false},
      {"del\x7f", false},
      {"c1\xc2\x85", false},       // NEL, a C1 control
      {"sep\xe2\x80\xa8", false},  // line separator
      {"rtl\xe2\x80\xae"
       "evil",
       false},  // a direction override reorders what follows
      {"zero\xe2\x80\x8bwidth", false},
      {"\xff\xfe", false},      // not UTF-8
      {"\xc0\xaf", false},      // overlong
      {"\xed\xa0\x80", false},  // a surrogate
      {"cut\xe8\xbb", false},   // truncated sequence
  };
  for (const Case& c : cases) EXPECT_EQ(NetText::ValidName(c.name, 32), c.valid) << "\"" << c.name << "\"";
}

TEST(NetTextTest, ChatLinesLoseBreaksAndControlsButNotTheirText) {
  struct Case {
    std::string line;
    std::optional<std::string> shown;
  };
  std::vector<Case> cases = {
      {"<color=green>Joined</color>", "<color=green>Joined</color>"},
      {"hi\nHost: forged", "hi Host: forged"},
      {"a\r\nb\tc", "a  b c"},
      {"bell\x07 and \x1b[31mred", "bell and [31mred"},
      {"köşe", "köşe"},
      {"\n\r ", std::nullopt},     // nothing printable left
      {"bad \xff", std::nullopt},  // not UTF-8: refused rather than guessed at
  };
  for (const Case& c : cases) EXPECT_EQ(NetText::CleanLine(c.line), c.shown) << "\"" << c.line << "\"";
}

}  // namespace
}  // namespace trelvona
