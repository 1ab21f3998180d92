#pragma once
// Reads the server's config file as TOML for the command line parser, so every flag is
// also a key: `tick-rate = 20` sets what `--tick-rate 20` sets, and a table's keys join
// its name with a dash (`[metrics]` `port = 9100` is `metrics-port`). Flags on the
// command line win over the file.
#include <CLI/CLI.hpp>

namespace trelvona {

class TomlConfig : public CLI::Config {
 public:
  std::string to_config(const CLI::App* app, bool defaults, bool writeDescription, std::string prefix) const override;
  std::vector<CLI::ConfigItem> from_config(std::istream& input) const override;
};

}  // namespace trelvona
