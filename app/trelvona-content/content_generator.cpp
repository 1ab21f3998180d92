#include "app/trelvona-content/content_generator.h"

#include <fstream>
#include <sstream>

namespace trelvona {

std::vector<ContentGenerator>& ContentGenerators::All() {
  static std::vector<ContentGenerator> all;
  return all;
}

std::string WriteIfChanged(const std::filesystem::path& file, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return "cannot create " + file.parent_path().string() + ": " + ec.message();
  {
    std::ifstream in(file, std::ios::binary);
    if (in) {
      std::stringstream ss;
      ss << in.rdbuf();
      if (ss.str() == text) return "";
    }
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return "cannot write " + file.string();
  out << text;
  if (!out) return "cannot write " + file.string();
  return "";
}

}  // namespace trelvona
