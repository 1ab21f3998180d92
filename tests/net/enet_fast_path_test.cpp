// Which way the server's host moves datagrams, and the ENet release check behind it.
#include "server/enet_fast_path.h"

#include <gtest/gtest.h>

#include <string>

#include "server/embedded_server.h"
#include "server/server_host.h"

namespace trelvona {
namespace {

// Packs a version the way ENet does, one byte each for minor and patch: 1.3.17 becomes 0x010311.
// Both must stay below 256 or they spill into the next part.
uint32_t Version(uint32_t major, uint32_t minor, uint32_t patch) { return major << 16 | minor << 8 | patch; }

TEST(EnetFastPathTest, OnlyTheReleaseItWasWrittenForIsSupported) {
  struct Case {
    uint32_t version;
    bool supported;
  };
  const Case cases[] = {
      {Version(1, 3, 17), true},  {Version(1, 3, 16), false},  // a patch release changed the peer layout before
      {Version(1, 3, 18), false}, {Version(1, 4, 0), false},  {Version(2, 0, 0), false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(EnetFastPath::Supports(c.version, &why), c.supported) << EnetFastPath::VersionText(c.version);
    if (!c.supported) {
      // A refusal has to name both the version found and the one needed, so that the log alone
      // explains why the fast path is off.
      EXPECT_NE(why.find(EnetFastPath::VersionText(c.version)), std::string::npos) << why;
      EXPECT_NE(why.find("1.3.17"), std::string::npos) << why;
    }
  }
}

TEST(EnetFastPathTest, TheHostTakesTheFastPathOnlyWhenAskedAndTheLinkedEnetFits) {
  // Asks about the ENet actually linked instead of assuming 1.3.17, so the test also holds on a
  // machine with another release, where the host must open without the fast path.
  bool linkedFits = EnetFastPath::Supports(EnetFastPath::LinkedVersion(), nullptr);
  for (bool wanted : {true, false}) {
    ServerConfig c = EmbeddedServer::LoopbackConfig();
    c.fastPath = wanted;
    ServerHost host(c);
    std::string error;
    ASSERT_TRUE(host.Open(&error)) << error;
    EXPECT_EQ(host.FastPathOn(), wanted && linkedFits) << "wanted " << wanted;
  }
}

}  // namespace
}  // namespace trelvona
