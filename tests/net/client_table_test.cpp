// The server's per-connection table against a plain map, with ids that collide on the
// bits it probes from and erases in the middle of probe runs.
#include "server/client_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace trelvona {
namespace {

TEST(ClientTableTest, KeepsEveryEntryFindableThroughInsertsErasesAndGrowth) {
  ClientTable<std::string> table;
  std::map<ClientId, std::string> expected;
  std::mt19937 rng(3);
  // Ids as the host makes them (slot in the low 12 bits, a connection count above),
  // drawn from few slots so many collide.
  auto someId = [&] { return static_cast<ClientId>((rng() % 5 + 1) << 12 | (rng() % 40)); };
  for (int step = 0; step < 20000; ++step) {
    ClientId id = someId();
    switch (rng() % 3) {
      case 0:
        table[id] = "v" + std::to_string(step);
        expected[id] = "v" + std::to_string(step);
        break;
      case 1: EXPECT_EQ(table.Erase(id), expected.erase(id) == 1) << id; break;
      default: {
        std::string* found = table.Find(id);
        auto it = expected.find(id);
        ASSERT_EQ(found != nullptr, it != expected.end()) << "step " << step << ", id " << id;
        if (found) {
          EXPECT_EQ(*found, it->second);
        }
      }
    }
    ASSERT_EQ(table.size(), expected.size());
  }
  std::map<ClientId, std::string> seen;
  table.ForEach([&](ClientId id, std::string& v) { seen[id] = v; });
  EXPECT_EQ(seen, expected);
  for (const auto& [id, v] : expected) ASSERT_TRUE(table.Erase(id));
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.Find(someId()), nullptr);
}

}  // namespace
}  // namespace trelvona
