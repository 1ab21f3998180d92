// The relay delay's percentiles as the metrics endpoint reports them.
#include "server/delay_histogram.h"

#include <gtest/gtest.h>

namespace trelvona {
namespace {

TEST(DelayHistogramTest, PercentilesCoverTheRecentWindowsOnly) {
  DelayHistogram h(10);
  EXPECT_EQ(h.Percentile(0.99), 0) << "nothing measured yet";
  // 98 short delays and two long ones: p50 is short, p99 one of the long ones.
  for (int i = 0; i < 98; ++i) h.Add(0.002, 1);
  h.Add(0.040, 1);
  h.Add(0.041, 2);
  EXPECT_NEAR(h.Percentile(0.5), 0.002, DelayHistogram::kBucketSeconds * 1.01);
  EXPECT_NEAR(h.Percentile(0.99), 0.040, DelayHistogram::kBucketSeconds * 1.01);
  EXPECT_NEAR(h.Percentile(1.0), 0.041, DelayHistogram::kBucketSeconds * 1.01);
  // Later than the last bucket counts in it, not past the end.
  h.Add(5.0, 3);
  EXPECT_NEAR(h.Percentile(1.0), DelayHistogram::kBuckets * DelayHistogram::kBucketSeconds, 1e-9);
  // One window on, the earlier one still counts; two on, it is gone.
  h.Add(0.010, 12);
  EXPECT_NEAR(h.Percentile(0.5), 0.002, DelayHistogram::kBucketSeconds * 1.01);
  h.Add(0.010, 23);
  EXPECT_NEAR(h.Percentile(0.5), 0.010, DelayHistogram::kBucketSeconds * 1.01);
  h.Add(0.020, 60);
  EXPECT_NEAR(h.Percentile(0.0), 0.020, DelayHistogram::kBucketSeconds * 1.01)
      << "a long quiet spell clears both windows";
  EXPECT_EQ(h.Total(), 104u);
}

}  // namespace
}  // namespace trelvona
