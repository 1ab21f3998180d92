#include "app/command_line/command_line.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace trelvona {

CommandLine::CommandLine(const std::string& name, const std::string& about, const std::string& versionNote)
    : name_(name), app_(about, name) {
  std::string version = name + " " + kVersion + (versionNote.empty() ? "" : " " + versionNote);
  app_.set_version_flag("--version", version, "Print the version and exit");
  // A flag given twice means its last value, as a shell script that appends one expects.
  app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app_.failure_message([name](const CLI::App*, const CLI::Error& e) {
    return name + ": " + e.what() + "\nRun with --help to see every flag.\n";
  });
}

int CommandLine::Parse(int argc, char** argv) {
  try {
    app_.parse(argc, argv);
  } catch (const CLI::ConfigError& e) {
    // The parser's own text speaks of INI files; name the key instead.
    std::string what = e.what();
    const std::string extra = "INI was not able to parse ";
    if (what.rfind(extra, 0) == 0) what = "unknown key \"" + what.substr(extra.size()) + "\"";
    return Refuse("config file: " + what);
  } catch (const CLI::ParseError& e) {
    return app_.exit(e) == 0 ? 0 : 2;
  }
  return -1;
}

int CommandLine::Refuse(const std::string& what) const {
  std::fprintf(stderr, "%s: %s\n", name_.c_str(), what.c_str());
  return 2;
}

std::optional<unsigned> CommandLine::ParseSeed(const std::string& text) {
  // Only plain digits: "-5" or "1e3" would not be the seed the next run is given.
  if (text.empty() || std::strspn(text.c_str(), "0123456789") != text.size()) return std::nullopt;
  unsigned long long n = 0;
  for (char c : text) {
    n = n * 10 + static_cast<unsigned>(c - '0');
    if (n > std::numeric_limits<unsigned>::max()) return std::nullopt;
  }
  return static_cast<unsigned>(n);
}

}  // namespace trelvona
