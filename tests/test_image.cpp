/*
 * Checks that a codeplug image is 2048 bytes long.
 */
#include <gtest/gtest.h>

#include "codeplug/image.h"

TEST(Image, Placeholder) { EXPECT_EQ(halvernp::CodeplugImage::kSize, 2048u); }
