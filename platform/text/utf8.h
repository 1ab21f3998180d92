#pragma once
// Text from players, files and peers is UTF-8. Every walk over its characters goes
// through DecodeUtf8, so a limit that counts characters and a check that refuses bytes
// which are not UTF-8 (a stray \xff, an overlong or surrogate form) agree on where each
// character starts and ends.
#include <cstddef>
#include <string_view>

namespace trelvona {

struct Utf8Char {
  char32_t point = 0;      // the code point; 0xFFFD for a byte that starts no character
  std::size_t length = 1;  // bytes taken, 1 to 4
  bool valid = false;      // a shortest form, no surrogate, at most U+10FFFF
};

// The character starting at byte `at` (< text.size()). A byte that does not start a
// well-formed sequence is a character of one byte of its own, so a walk always moves on
// and never swallows the bytes after a truncated sequence.
Utf8Char DecodeUtf8(std::string_view text, std::size_t at);

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);
// Characters in the text.
std::size_t Utf8Length(std::string_view text);
// UTF-16 code units of the text: a character beyond the basic plane counts two.
std::size_t Utf16Length(std::string_view text);
// The first `characters` characters.
std::string_view Utf8Prefix(std::string_view text, std::size_t characters);
// The longest run of whole characters from the start that fits in `bytes` bytes.
std::string_view Utf8PrefixBytes(std::string_view text, std::size_t bytes);
// Where the character that ends at byte `at` starts (0 when `at` is 0).
std::size_t Utf8PreviousStart(std::string_view text, std::size_t at);

}  // namespace trelvona
