#pragma once
// Money and gold as the menus show them: at least two digits, thousands grouped with
// commas ("05", "1,500", "-1,200").
#include <string>

namespace trelvona {

std::string AmountText(long long value);

}  // namespace trelvona
