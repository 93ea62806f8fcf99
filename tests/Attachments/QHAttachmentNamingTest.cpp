/*
 * Checks the rules that turn user text and pasted images into attachment file names. A raw name is
 * first reduced to a safe-to-store form, then a pasted image gets a number that a caller's
 * predicate reports as free. A separate check tells whether a name is one path component. The
 * functions are called directly, with no shared state between tests.
 */
#include "QHCore/Attachments/QHAttachmentNaming.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(QHAttachmentNaming, SanitizeFilename)
{
    // Whitespace inside the name, U+2028 included, turns into an underscore, while slashes,
    // backslashes and NULs vanish without a replacement. A name with nothing left falls back to
    // "attachment".
    const std::pair<QString, QString> cases[] = {
        { "  My (old) photo: one/final  ", "My_old_photo_onefinal" },
        { "___", "attachment" },
        { "()", "attachment" },
        { "", "attachment" },
        { QString("a\tb\nc"), "a_b_c" },
        { "a\\b", "ab" },
        { QString("a") + QChar(0) + "b.png", "ab.png" },
        { "../../etc/passwd", "....etcpasswd" },
        { "Été 🌞.png", "Été_🌞.png" },
        { QString("a\u2028b"), "a_b" },
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(QHAttachmentNaming::sanitizeFilename(input), expected) << input.toStdString();
}

TEST(QHAttachmentNaming, PastedImageName)
{
    const auto none = [](const QString &) { return false; };
    // The title is matched with case: "Untitled" counts as no title, but "untitled" is kept as a
    // real one.
    EXPECT_EQ(QHAttachmentNaming::pastedImageName(QString("Untitled"), "JPG", none), "Pasted_image_1.jpg");
    EXPECT_EQ(QHAttachmentNaming::pastedImageName(QString("untitled"), "JPG", none), "untitled_1.jpg");
    EXPECT_EQ(QHAttachmentNaming::pastedImageName(std::nullopt, "png", none), "Pasted_image_1.png");
    EXPECT_EQ(QHAttachmentNaming::pastedImageName(QString("  Trip plan \n"), "PNG", none), "Trip_plan_1.png");
    // With x_1.png taken, the number goes up until the predicate says no, which gives x_2.png.
    const QSet<QString> taken { "x_1.png" };
    EXPECT_EQ(
        QHAttachmentNaming::pastedImageName(QString("x"), "png", [&](const QString &n) { return taken.contains(n); }),
        "x_2.png");
}

TEST(QHAttachmentNaming, SingleComponent)
{
    // Dots are refused only when the whole name is "." or "..", so "..." and "..x" pass.
    for (const char *name : { "a.png", "...", "..x", ".hidden" })
        EXPECT_TRUE(QHAttachmentNaming::isSingleComponent(name)) << name;
    for (const QString &name : { QString(), QString("."), QString(".."), QString("../x"), QString("a/b"),
             QString("a\\b"), QString("/etc/passwd"), QString("a") + QChar(0) })
        EXPECT_FALSE(QHAttachmentNaming::isSingleComponent(name)) << name.toStdString();
}
