#pragma once
// What the content tool's parts share about the cities: their names, the layout made
// from each description (built once per run), the roots the generated scene data uses,
// and the check of the places built from them.
#include <string>
#include <vector>

#include "app/trelvona-content/city_layout.h"
#include "app/trelvona-content/content_generator.h"

namespace trelvona {

inline constexpr const char* kCityNames[] = {"day", "night"};
inline constexpr const char* kCityRoot = "City";
inline constexpr const char* kLanesRoot = "TrafficLanes";

CityDescription LoadCity(const ContentContext& ctx, const std::string& name);
// The layout of a city, made on first use; throws like CityDescription::Load.
const CityLayout& CityFor(const ContentContext& ctx, const std::string& name);
// The places as the game loads them: asphalt under every lane, nothing solid where a
// car has to go, every target reachable by road, the edge closed.
std::vector<std::string> CheckCities(const ContentContext& ctx);

}  // namespace trelvona
