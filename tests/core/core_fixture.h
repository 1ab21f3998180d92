/*
 * Registers the secure and plain stores as engine services before each test body, so components
 * reach the same data as the test does through secure() and plain().
 */
#pragma once
// An engine with real profile stores in a fresh temporary directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "platform/engine/engine.h"
#include "platform/store/profile_stores.h"

namespace trelvona {

class CoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number and process id keep tests that run at once in separate folders.
    dir = std::filesystem::temp_directory_path() /
          ("trelvona-core-" + std::to_string(std::random_device{}()) + "-" + std::to_string(::getpid()));
    auto opened = ProfileStores::Open(dir);
    ASSERT_TRUE(opened.stores) << opened.error.value_or("");
    stores = std::move(opened.stores);
    engine.SetService<SecureStore>(&stores->secure());
    engine.SetService<PlainStore>(&stores->plain());
  }
  void TearDown() override {
    // Closes the stores before their files are deleted.
    stores.reset();
    std::filesystem::remove_all(dir);
  }
  SecureStore& secure() { return stores->secure(); }
  PlainStore& plain() { return stores->plain(); }

  std::filesystem::path dir;
  std::unique_ptr<ProfileStores> stores;
  Engine engine;
};

}  // namespace trelvona
