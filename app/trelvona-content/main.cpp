// trelvona-content: generates the game's repetitive content from short seeded
// descriptions, and checks the content folder.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/trelvona-content/content_generator.h"
#include "game/challenges/challenges_components.h"
#include "platform/engine/component_registry.h"

using namespace trelvona;

namespace {
void Usage(FILE* to) {
  std::fprintf(to,
               "usage: trelvona-content generate|check [--content DIR] [--seed N] [--only NAME]\n"
               "  generate   write every generated file under DIR (default: ./content)\n"
               "  check      validate the content under DIR; exit 1 with the problems found\n");
}
}  // namespace

int main(int argc, char** argv) {
  // The checks load the generated scenes, which name components of every game layer.
  RegisterGameChallengesComponents(ComponentRegistry::Get());
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  std::string command = argv[1];
  ContentContext ctx;
  ctx.contentDir = "content";
  std::string only;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--content" || a == "--seed" || a == "--only") && i + 1 >= argc) {
      std::fprintf(stderr, "trelvona-content: %s needs a value\n", a.c_str());
      return 2;
    }
    if (a == "--content") ctx.contentDir = argv[++i];
    else if (a == "--only") only = argv[++i];
    else if (a == "--seed") {
      char* end = nullptr;
      ctx.seed = static_cast<unsigned>(std::strtoul(argv[++i], &end, 10));
      if (!end || *end) {
        std::fprintf(stderr, "trelvona-content: --seed takes a whole number\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "trelvona-content: unknown option \"%s\"\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  if (command != "generate" && command != "check") {
    Usage(stderr);
    return 2;
  }
  int problems = 0;
  for (auto& g : ContentGenerators::All()) {
    if (!only.empty() && g.name != only) continue;
    if (command == "generate") {
      if (!g.generate) continue;
      std::string err = g.generate(ctx);
      if (!err.empty()) {
        std::fprintf(stderr, "trelvona-content: %s: %s\n", g.name.c_str(), err.c_str());
        return 1;
      }
      std::printf("generated %s\n", g.name.c_str());
    } else {
      if (!g.check) continue;
      for (auto& p : g.check(ctx)) {
        std::fprintf(stderr, "%s\n", p.c_str());
        ++problems;
      }
    }
  }
  if (command == "check") {
    if (problems) {
      std::fprintf(stderr, "trelvona-content: %d problem(s) found\n", problems);
      return 1;
    }
    std::printf("content is consistent\n");
  }
  return 0;
}
