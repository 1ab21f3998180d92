/*
 * Translates between TOML and the flat option items CLI11 works with. from_config parses the file,
 * Collect walks its tables and joins their names into flag names, and Text renders values as the
 * strings a command line would have supplied. to_config goes the other way and prints options as
 * key lines.
 */
#include "app/trelvona-server/toml_config.h"

#include <toml++/toml.h>

#include <sstream>

namespace trelvona {
namespace {

std::string Text(const toml::node& value, const std::string& key) {
  if (auto s = value.value<std::string>(); s && value.is_string()) return *s;
  // value<T>() may convert between types, so the node's own type is tested too: the integer 1
  // stays "1" and does not become "true".
  if (auto b = value.value<bool>(); b && value.is_boolean()) return *b ? "true" : "false";
  if (auto i = value.value<int64_t>(); i && value.is_integer()) return std::to_string(*i);
  if (auto f = value.value<double>(); f && value.is_floating_point()) {
    std::ostringstream out;
    out << *f;
    return out.str();
  }
  // Reached by dates and times, and by tables or arrays inside an array.
  throw CLI::ConversionError(key + ": a string, number or true/false is expected");
}

void Collect(const toml::table& table, const std::string& prefix, std::vector<CLI::ConfigItem>& items) {
  for (const auto& [rawKey, value] : table) {
    std::string key = prefix + std::string(rawKey.str());
    // Underscores become dashes, so max_wait = 30 under [password] ends up as "password-max-wait".
    std::replace(key.begin(), key.end(), '_', '-');
    if (const toml::table* inner = value.as_table()) {
      Collect(*inner, key + "-", items);
      continue;
    }
    CLI::ConfigItem item;
    item.name = key;
    // An array gives one input per element under a single name; an empty one gives an item without
    // inputs.
    if (const toml::array* list = value.as_array())
      for (const toml::node& v : *list) item.inputs.push_back(Text(v, key));
    else
      item.inputs.push_back(Text(value, key));
    items.push_back(std::move(item));
  }
}

}  // namespace

std::string TomlConfig::to_config(const CLI::App* app, bool defaults, bool, std::string) const {
  std::ostringstream out;
  for (const CLI::Option* o : app->get_options()) {
    // Options without a long name have no key to write, and those marked as not configurable
    // cannot come from a file.
    if (o->get_lnames().empty() || o->get_configurable() == false) continue;
    std::string value = o->count() > 0 ? CLI::detail::join(o->results()) : (defaults ? o->get_default_str() : "");
    if (value.empty()) continue;
    bool number = !value.empty() && value.find_first_not_of("0123456789.-") == std::string::npos;
    bool flag = value == "true" || value == "false";
    out << o->get_lnames().front() << " = " << (number || flag ? value : "\"" + value + "\"") << "\n";
  }
  return out.str();
}

// Only syntax errors are caught and rethrown with their position; a ConversionError from Text
// passes through unchanged.
std::vector<CLI::ConfigItem> TomlConfig::from_config(std::istream& input) const {
  std::vector<CLI::ConfigItem> found;
  try {
    toml::table table = toml::parse(input);
    Collect(table, "", found);
  } catch (const toml::parse_error& e) {
    std::ostringstream where;
    where << e.description() << " (line " << e.source().begin.line << ", column " << e.source().begin.column << ")";
    throw CLI::ConversionError("config file is not valid TOML: " + where.str());
  }
  return found;
}

}  // namespace trelvona
