// How much finer the smooth copy of a picture drawn many times its size is made: 16 times
// up to 64 pixels on the longer side, then as fine as 1024 pixels allow, and not at all
// (drawn as it is) once even twice would pass 1024, that is over 512 pixels.
#include <gtest/gtest.h>

#include "platform/smooth_copy.h"

namespace {

TEST(GfxSmoothCopy, FactorFollowsTheLongerSideAroundSixtyFourAndFiveHundredTwelve) {
    struct Case {
        int w, h, factor;
    };
    const Case cases[] = {
        {1, 1, 16},    {2, 1, 16},   {63, 63, 16},    {64, 64, 16},  {64, 1, 16},   {1, 64, 16},
        {65, 65, 15},  {65, 1, 15},  {1, 65, 15},     {64, 65, 15},  {68, 10, 15},  {69, 10, 14},
        {128, 128, 8}, {129, 3, 7},  {341, 341, 3},   {342, 342, 2}, {511, 511, 2}, {512, 512, 2},
        {512, 1, 2},   {1, 512, 2},  {513, 513, 1},   {513, 1, 1},   {1, 513, 1},   {640, 480, 1},
        {1024, 1, 1},  {1025, 1, 1}, {4000, 4000, 1}, {0, 0, 1},     {0, 5, 16},    {-3, -3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(smooth_copy_factor(c.w, c.h), c.factor);
    }
}

}  // namespace
