// Colour contrast: luminance, ratios, blending and the lowest readable opacity.

#include "QHCore/Rendering/QHContrast.h"

#include <gtest/gtest.h>

#include <cmath>

using QHContrast::RGB;

namespace {
const RGB white { 1, 1, 1 };
const RGB black { 0, 0, 0 };
} // namespace

TEST(QHContrast, LuminanceAndRatio)
{
    EXPECT_DOUBLE_EQ(QHContrast::luminance(white), 1.0);
    EXPECT_DOUBLE_EQ(QHContrast::luminance(black), 0.0);
    // Exactly at the knee the division branch applies.
    EXPECT_DOUBLE_EQ(QHContrast::luminance({ 0.04045, 0, 0 }), 0.2126 * 0.04045 / 12.92);
    // The order of the colours does not matter: either way the ratio is (1 + 0.05) / (0 + 0.05) =
    // 21.
    EXPECT_DOUBLE_EQ(QHContrast::ratio(black, white), 21.0);
    EXPECT_DOUBLE_EQ(QHContrast::ratio(white, black), 21.0);
    const RGB grey { 0.4, 0.5, 0.6 };
    EXPECT_DOUBLE_EQ(QHContrast::ratio(grey, grey), 1.0);
}

TEST(QHContrast, BlendClampsOpacity)
{
    const RGB red { 1, 0, 0 };
    // -0.5 counts as 0 and gives the background exactly; 2 counts as 1 and gives the colour
    // itself.
    EXPECT_EQ(QHContrast::blend(red, white, -0.5), white);
    EXPECT_EQ(QHContrast::blend(red, white, 2), red);
    EXPECT_EQ(QHContrast::blend(red, black, 0.5), (RGB { 0.5, 0, 0 }));
}

TEST(QHContrast, LowestOpacityIsTheEdgeOfReadable)
{
    // Opacity 0 would already reach a ratio of 1, yet the answer is one step of 2^-24, not zero.
    EXPECT_EQ(QHContrast::lowestOpacity(white, black, 1.0), std::ldexp(1.0, -24));
    // White on black reaches 21 at full opacity, so 22 has no answer.
    EXPECT_EQ(QHContrast::lowestOpacity(white, black, 22.0), std::nullopt);
    const RGB grey { 0.5, 0.5, 0.5 };
    EXPECT_EQ(QHContrast::lowestOpacity(grey, grey, 1.01), std::nullopt);

    const std::optional<double> opacity = QHContrast::lowestOpacity(white, black, QHContrast::minimumForMarks);
    ASSERT_TRUE(opacity);
    EXPECT_GT(*opacity, 0);
    EXPECT_LE(*opacity, 1);
    EXPECT_GE(QHContrast::ratio(QHContrast::blend(white, black, *opacity), black), 3.0);
    // One step lower must fail, which shows that the result is the lowest opacity to within 2^-24.
    EXPECT_LT(QHContrast::ratio(QHContrast::blend(white, black, *opacity - std::ldexp(1.0, -24)), black), 3.0);
}
