#pragma once
// Text from players and files is UTF-8; bytes that are not (a stray \xff, an overlong or
// surrogate form) are refused before any rule that counts characters looks at them.
#include <string_view>

namespace trelvona {

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

}  // namespace trelvona
