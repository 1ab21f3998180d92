#pragma once
// The command line of every Trelvona executable, on CLI11: a complete --help, a --version
// line, and the same report of a bad flag (the flag named, exit status 2). Each
// executable adds its flags to app() and reads the values it refuses through Refuse().
#include <CLI/CLI.hpp>
#include <optional>
#include <string>

namespace trelvona {

class CommandLine {
 public:
  static constexpr const char* kVersion = "1.0";

  // `name` is the executable's; `about` heads its --help; `versionNote` follows the
  // version on --version ("trelvona-server 1.0 (protocol 7)").
  CommandLine(const std::string& name, const std::string& about, const std::string& versionNote = "");

  CLI::App& app() { return app_; }
  // Returns -1 to go on, or the exit status: 0 after --help or --version, 2 after a bad
  // flag or config file, which is written to stderr.
  int Parse(int argc, char** argv);
  // Writes "NAME: what" to stderr and returns 2, the status to exit with.
  int Refuse(const std::string& what) const;
  // A seed as the next run would be given it: plain digits from 0 to the largest unsigned.
  static std::optional<unsigned> ParseSeed(const std::string& text);

 private:
  std::string name_;
  CLI::App app_;
};

}  // namespace trelvona
