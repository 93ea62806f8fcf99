// Rewriting one line: the smallest replacement between two texts and the setting of one metadata
// word of a task line.

#include "QHCore/DocumentModel/QHLineEdit.h"

#include "tests/support/QHTestDates.h"

#include <gtest/gtest.h>

namespace {

TEST(LineEdit, MinimalReplacementTable)
{
    struct Case {
        QString old;
        QString now;
        QHRange range;
        QString replacement;
    };
    const QString grinning = QStringLiteral("\U0001F600"); // D83D DE00
    const QString sweat = QStringLiteral("\U0001F605"); // D83D DE05, the same first unit
    const Case cases[] = {
        { QString(), QStringLiteral("abc"), { 0, 0 }, QStringLiteral("abc") },
        { QStringLiteral("abc"), QString(), { 0, 3 }, QString() },
        { QStringLiteral("abcd"), QStringLiteral("abXcd"), { 2, 0 }, QStringLiteral("X") },
        { QStringLiteral("aaa"), QStringLiteral("aaaa"), { 3, 0 }, QStringLiteral("a") },
        { QStringLiteral("- [ ] a"), QStringLiteral("- [x] a"), { 3, 1 }, QStringLiteral("x") },
        // A surrogate pair is replaced whole, never its second unit alone.
        { u'a' + grinning + u'b', u'a' + sweat + u'b', { 1, 2 }, sweat },
        { grinning, sweat, { 0, 2 }, sweat },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.old + QStringLiteral(" -> ") + c.now).toStdString());
        const auto result = QHLineEdit::minimalReplacement(c.old, c.now);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->range, c.range);
        EXPECT_EQ(result->replacement, c.replacement);
        QString applied = c.old;
        applied.replace(result->range.location, result->range.length, result->replacement);
        EXPECT_EQ(applied, c.now);
    }
    EXPECT_FALSE(QHLineEdit::minimalReplacement(QStringLiteral("same"), QStringLiteral("same")).has_value());
}

TEST(LineEdit, RewriteTaskMetadataTable)
{
    struct Case {
        const char *line;
        const char *key;
        const char *value;
        const char *expected;
    };
    const Case cases[] = {
        { "- [ ] a", "due", "2025-01-05", "- [ ] a due:2025-01-05" },
        { "- [ ] a due:2025-01-01 b due:2025-01-02", "due", "2025-01-05", "- [ ] a b due:2025-01-05" },
        { "- [ ] a due:2025-01-01 priority:2\n", "due", "", "- [ ] a priority:2\n" },
        { "- [ ] a priority:1  \t", "priority", "3", "- [ ] a priority:3" },
        // The end of a longer word is not a word of the key.
        { "- [ ] a overdue:x", "due", "2025-01-05", "- [ ] a overdue:x due:2025-01-05" },
        // A due day before the scheduled day takes the scheduled word with it, to the end.
        { "- [ ] a scheduled:2025-01-10 b\n", "due", "2025-01-05", "- [ ] a b due:2025-01-05 scheduled:2025-01-05\n" },
        { "- [ ] a scheduled:2025-01-10", "due", "2025-01-10", "- [ ] a scheduled:2025-01-10 due:2025-01-10" },
        { "- [ ] a scheduled:2025-01-10", "due", "2025-01-12", "- [ ] a scheduled:2025-01-10 due:2025-01-12" },
        { "- [ ] a scheduled:2025-01-10", "due", "soon", "- [ ] a scheduled:2025-01-10 due:soon" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(QHLineEdit::rewriteTaskMetadata(
                      QString::fromUtf8(c.line), QString::fromUtf8(c.key), QString::fromUtf8(c.value)),
            QString::fromUtf8(c.expected));
    }
}

} // namespace
