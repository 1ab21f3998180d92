/*
 * Checks that a warning pulse is recorded and logged even when no controller rumbles. Haptics adds
 * one entry per PlayWarning call, and a LogCapture created beforehand collects the messages.
 */
#include "platform/haptics/haptics.h"

#include <gtest/gtest.h>

#include "platform/engine/log.h"

namespace trelvona {
namespace {

TEST(HapticsTest, WarningWithoutControllersIsRecordedAndLogged) {
  LogCapture log;
  Haptics haptics(/*useControllers=*/false);
  haptics.PlayWarning();
  haptics.PlayWarning();
  ASSERT_EQ(haptics.Calls().size(), 2u);
  EXPECT_EQ(haptics.Calls()[0].type, HapticType::Warning);
  EXPECT_EQ(haptics.Calls()[0].controllersRumbled, 0);
  EXPECT_EQ(log.CountContaining("haptics: warning pulse"), 2);
  EXPECT_FALSE(haptics.ControllersAvailable());
}

TEST(HapticsTest, ControllerModeToleratesMachinesWithoutControllers) {
  LogCapture log;
  Haptics haptics(/*useControllers=*/true);
  haptics.PlayWarning();
  ASSERT_EQ(haptics.Calls().size(), 1u);
  // The outcome depends on the machine: with a controller attached the count may be above zero,
  // and then the log line is not required.
  if (haptics.Calls()[0].controllersRumbled == 0) {
    EXPECT_TRUE(log.Contains("haptics: warning pulse"));
  }
}

}  // namespace
}  // namespace trelvona
