#include "platform/net/protocol/net_text.h"

#include <cstdint>

namespace trelvona {
namespace {

// Decodes the code point at `at`, moving past it; -1 for a malformed, overlong or
// surrogate sequence.
int32_t NextCodePoint(std::string_view s, size_t& at) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  uint8_t lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > s.size()) return -1;
  int32_t cp = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    uint8_t b = byte(at + i);
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr int32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  at += length;
  return cp;
}

bool IsBreak(int32_t cp) { return cp == '\n' || cp == '\r' || cp == '\t' || cp == 0x2028 || cp == 0x2029 || cp == 0x85; }

// Control characters, and the marks that reorder text or hide it.
bool Unprintable(int32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF;
}

}  // namespace

bool NetText::ValidUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();)
    if (NextCodePoint(text, at) < 0) return false;
  return true;
}

bool NetText::ValidName(std::string_view name, size_t maxBytes) {
  if (name.empty() || name.size() > maxBytes) return false;
  bool visible = false;
  for (size_t at = 0; at < name.size();) {
    int32_t cp = NextCodePoint(name, at);
    if (cp < 0 || Unprintable(cp)) return false;
    visible = visible || cp != ' ';
  }
  return visible;
}

std::optional<std::string> NetText::CleanLine(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  bool visible = false;
  for (size_t at = 0; at < line.size();) {
    size_t start = at;
    int32_t cp = NextCodePoint(line, at);
    if (cp < 0) return std::nullopt;
    if (IsBreak(cp)) {
      out += ' ';
    } else if (!Unprintable(cp)) {
      out.append(line.substr(start, at - start));
      visible = visible || cp != ' ';
    }
  }
  if (!visible) return std::nullopt;
  return out;
}

}  // namespace trelvona
