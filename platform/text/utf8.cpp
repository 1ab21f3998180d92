/*
 * Decodes one character at a time and builds checking, counting and cutting on that decoder. The
 * walks step by the length it returns, which is at least 1 even for a malformed byte, so they end
 * on any input. The prefix functions return views into the caller's text, which must outlive them.
 */
#include "platform/text/utf8.h"

namespace trelvona {

Utf8Char DecodeUtf8(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const Utf8Char malformed{0xFFFD, 1, false};
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};
  const std::size_t length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return malformed;
  // Keeps the payload bits of the lead: for E2 82 AC the mask is 0x0F, leaving 2, and the loop
  // builds 0x20AC.
  char32_t point = lead & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return malformed;
    point = (point << 6) | (byte(at + k) & 0x3Fu);
  }
  static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  // C0 80 decodes to 0, below the two-byte minimum 0x80, so it is refused.
  if (point < kShortest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return malformed;
  return {point, length, true};
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char c = DecodeUtf8(text, at);
    if (!c.valid) return false;
    at += c.length;
  }
  return true;
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++characters) at += DecodeUtf8(text, at).length;
  return characters;
}

std::size_t Utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char c = DecodeUtf8(text, at);
    units += c.point > 0xFFFF ? 2 : 1;
    at += c.length;
  }
  return units;
}

std::string_view Utf8Prefix(std::string_view text, std::size_t characters) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < characters && at < text.size(); ++n) at += DecodeUtf8(text, at).length;
  return text.substr(0, at);
}

std::string_view Utf8PrefixBytes(std::string_view text, std::size_t bytes) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = at + DecodeUtf8(text, at).length;
    // With two three-byte characters and a limit of 4, the cut falls at 3.
    if (next > bytes) break;
    at = next;
  }
  return text.substr(0, at);
}

// Walks from the front so that malformed bytes split exactly as in the other functions; the cost
// grows with `at`.
std::size_t Utf8PreviousStart(std::string_view text, std::size_t at) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < at && i < text.size(); i += DecodeUtf8(text, i).length) start = i;
  return start;
}

}  // namespace trelvona
