#pragma once
// A car's figures as the garage shows them: the short decimal form a player reads
// ("1400", "0.35").
#include <string>

namespace trelvona {

std::string FormatDecimal(float value);

}  // namespace trelvona
