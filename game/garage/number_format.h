#pragma once
// How the garage writes numbers: balances with at least two digits and thousands
// grouping ("05", "1,250"), figures in the short decimal form a player reads ("1400",
// "0.35").
#include <string>

namespace trelvona {

std::string FormatGrouped(int value);
std::string FormatDecimal(float value);

}  // namespace trelvona
