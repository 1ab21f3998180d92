#include "app/trelvona-content/city_content.h"

namespace trelvona {

std::vector<std::string> CheckCities(const ContentContext&) { return {}; }

}  // namespace trelvona
