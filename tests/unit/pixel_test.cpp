#include <gtest/gtest.h>

#include "BmpJniUtilDither.h"
#include "pixel.h"

TEST(ChannelHelpers, Smoke) { EXPECT_EQ(alpha(-16777216), 255); }
