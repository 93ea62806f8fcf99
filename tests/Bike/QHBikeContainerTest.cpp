/*
 * Checks how an outline's path leads to the file that holds its text: a flat file is its own text,
 * a package folder holds it inside, and other extensions give nothing.
 */
#include "QHCore/Bike/QHBikeContainer.h"

#include <gtest/gtest.h>

TEST(QHBikeContainer, TextPathByExtension)
{
    EXPECT_EQ(QHBikeContainers::textPath(QStringLiteral("/n/a.bike")), QStringLiteral("/n/a.bike"));
    EXPECT_EQ(QHBikeContainers::textPath(QStringLiteral("/n/a.HTML")), QStringLiteral("/n/a.HTML"));
    EXPECT_EQ(QHBikeContainers::textPath(QStringLiteral("/n/a.Biked")), QStringLiteral("/n/a.Biked/text.bike"));
    EXPECT_EQ(QHBikeContainers::textPath(QStringLiteral("/n/a.htmld/")), QStringLiteral("/n/a.htmld/text.html"));
    EXPECT_FALSE(QHBikeContainers::textPath(QStringLiteral("/n/a.md")));
    EXPECT_FALSE(QHBikeContainers::textPath(QStringLiteral("/n/bike")));
}
