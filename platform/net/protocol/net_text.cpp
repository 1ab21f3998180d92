/*
 * Checks names and cleans chat lines by decoding them one UTF-8 character at a time. A name is
 * accepted or refused whole, while a chat line loses only its unprintable characters; invalid
 * UTF-8 refuses either.
 */
#include "platform/net/protocol/net_text.h"

#include <cstdint>

#include "platform/text/utf8.h"

namespace trelvona {
namespace {

bool IsBreak(char32_t cp) {
  return cp == '\n' || cp == '\r' || cp == '\t' || cp == 0x2028 || cp == 0x2029 || cp == 0x85;
}

// Control characters, and the marks that reorder text or hide it.
bool Unprintable(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF;
}

}  // namespace

bool NetText::ValidUtf8(std::string_view text) { return IsValidUtf8(text); }

bool NetText::ValidName(std::string_view name, size_t maxBytes) {
  // The limit counts bytes, not characters: 32 bytes hold only 16 two-byte letters.
  if (name.empty() || name.size() > maxBytes) return false;
  bool visible = false;
  for (size_t at = 0; at < name.size();) {
    const Utf8Char c = DecodeUtf8(name, at);
    if (!c.valid || Unprintable(c.point)) return false;
    visible = visible || c.point != ' ';
    at += c.length;
  }
  return visible;
}

std::optional<std::string> NetText::CleanLine(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  bool visible = false;
  for (size_t at = 0; at < line.size();) {
    const Utf8Char c = DecodeUtf8(line, at);
    if (!c.valid) return std::nullopt;
    // Tested first because each break also counts as Unprintable; in the other order "a\nb" would
    // become "ab" instead of "a b".
    if (IsBreak(c.point)) {
      out += ' ';
    } else if (!Unprintable(c.point)) {
      out.append(line.substr(at, c.length));
      visible = visible || c.point != ' ';
    }
    at += c.length;
  }
  if (!visible) return std::nullopt;
  return out;
}

}  // namespace trelvona
