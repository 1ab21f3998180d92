#pragma once
// What counts as a name or a chat line on the wire. Names (rooms, nick names) are shown
// in lists and log lines on every client, and chat lines are joined into one text per
// channel, so neither may carry anything that starts a new line, moves the text around
// or is not UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace trelvona {

class NetText {
 public:
  static bool ValidUtf8(std::string_view text);
  // 1 to maxBytes bytes of valid UTF-8, printable (no control or direction characters,
  // no line or paragraph separators), and not only spaces.
  static bool ValidName(std::string_view name, size_t maxBytes);
  // The line as it may be shown: line breaks and tabs become spaces, other control and
  // direction characters go. Empty when nothing printable is left or the text is not UTF-8.
  static std::optional<std::string> CleanLine(std::string_view line);
};

}  // namespace trelvona
