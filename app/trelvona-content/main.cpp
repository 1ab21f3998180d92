// trelvona-content: generates the game's repetitive content from short seeded
// descriptions, and checks the content folder.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line/command_line.h"
#include "app/trelvona-content/content_generator.h"
#include "game/challenges/challenges_components.h"
#include "platform/engine/component_registry.h"

using namespace trelvona;

namespace {

// What the command line asked for.
struct ContentOptions {
  ContentContext context;
  std::string only;
  bool generate = false;
};

// Reads the command line into `o`: -1 to go on, or the exit status.
int ReadCommandLine(int argc, char** argv, ContentOptions& o) {
  CommandLine cli("trelvona-content",
                  "trelvona-content: generates the game's repetitive content, and checks the content folder");
  CLI::App& app = cli.app();
  std::string contentDir = "content", seed;
  app.add_option("--content", contentDir, "The content folder")->type_name("DIR")->capture_default_str();
  CLI::Option* seedFlag = app.add_option("--seed", seed, "Seed of every generator (default 1)")->type_name("N");
  app.add_option("--only", o.only, "Only the generator of this name")->type_name("NAME");
  CLI::App* generate = app.add_subcommand("generate", "Write every generated file under the content folder");
  CLI::App* check = app.add_subcommand("check", "Validate the content folder; exit 1 with the problems found");
  // The flags may stand after the command, as in "check --content DIR".
  generate->fallthrough();
  check->fallthrough();
  // What CLI11 does not know comes back here, so the message can name it beside the commands.
  app.allow_extras();
  app.require_subcommand(0, 1);
  if (int code = cli.Parse(argc, argv); code >= 0) return code;
  std::vector<std::string> unknown = app.remaining(true);
  if (!unknown.empty() && (unknown.front() == "generate" || unknown.front() == "check"))
    return cli.Refuse("takes one command, got \"" + unknown.front() + "\" after another");
  if (!unknown.empty())
    return cli.Refuse("\"" + unknown.front() + "\" is neither a flag nor a command (generate, check)");
  if (!generate->parsed() && !check->parsed()) return cli.Refuse("needs a command: generate or check");
  o.context.contentDir = contentDir;
  if (seedFlag->count()) {
    std::optional<unsigned> n = CommandLine::ParseSeed(seed);
    if (!n) return cli.Refuse("--seed takes a whole number from 0 to 4294967295, got \"" + seed + "\"");
    o.context.seed = *n;
  }
  o.generate = generate->parsed();
  return -1;
}

int Generate(const ContentOptions& o) {
  for (auto& g : ContentGenerators::All()) {
    if ((!o.only.empty() && g.name != o.only) || !g.generate) continue;
    std::string err = g.generate(o.context);
    if (!err.empty()) {
      std::fprintf(stderr, "trelvona-content: %s: %s\n", g.name.c_str(), err.c_str());
      return 1;
    }
    std::printf("generated %s\n", g.name.c_str());
  }
  return 0;
}

int Check(const ContentOptions& o) {
  int problems = 0;
  for (auto& g : ContentGenerators::All()) {
    if ((!o.only.empty() && g.name != o.only) || !g.check) continue;
    for (auto& p : g.check(o.context)) {
      std::fprintf(stderr, "%s\n", p.c_str());
      ++problems;
    }
  }
  if (problems) {
    std::fprintf(stderr, "trelvona-content: %d problem(s) found\n", problems);
    return 1;
  }
  std::printf("content is consistent\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ContentOptions o;
  if (int code = ReadCommandLine(argc, argv, o); code >= 0) return code;
  // The checks load the generated scenes, which name components of every game layer.
  RegisterGameChallengesComponents(ComponentRegistry::Get());
  return o.generate ? Generate(o) : Check(o);
}
