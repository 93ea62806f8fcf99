/*
 * Pins what a search of one text returns: the total of matches and a limited list of hits, where a
 * hit is a line with its number, its text and the ranges matched in it. Plain queries and patterns
 * share searchText, and outlines are first turned into Markdown by a reader that is set for the
 * whole process.
 */
#include "QHCore/Bike/QHBikeMarkdown.h"
#include "QHCore/Queries/QHExternalFilesSearch.h"

#include <gtest/gtest.h>

using QHExternalFilesSearch::FileResult;
using QHExternalFilesSearch::Hit;

namespace {

FileResult text(const QString &subject, const QString &query, qsizetype maxHits = 20)
{
    return QHExternalFilesSearch::searchText(subject, QString(query), maxHits);
}

FileResult regex(const QString &subject, const QString &pattern, qsizetype maxHits = 20)
{
    return QHExternalFilesSearch::searchText(subject, QHRegex(pattern), maxHits);
}

} // namespace

TEST(QHExternalFilesSearch, PlainTextMatchesIgnoreCaseAndNeverOverlap)
{
    // Ranges are start and length within the line, here 0, 4 and 8 with length 3.
    EXPECT_EQ(
        text("Foo foo FOO", "foo"), (FileResult { 3, { Hit { 1, "Foo foo FOO", { { 0, 3 }, { 4, 3 }, { 8, 3 } } } } }));
    // The search goes on behind the last match, so "aaaa" gives 0 and 2 but not 1.
    EXPECT_EQ(text("aaaa", "aa"), (FileResult { 2, { Hit { 1, "aaaa", { { 0, 2 }, { 2, 2 } } } } }));
    EXPECT_EQ(text(QStringLiteral("caf\u00e9 cafe"), QStringLiteral("\u00c9")).totalMatches, 1);
    EXPECT_EQ(text("anything", ""), FileResult::empty());
    EXPECT_EQ(text("", "x"), FileResult::empty());
    EXPECT_EQ(text("\n\nfoo", "foo").hits.value(0).lineNumber, 3);
}

TEST(QHExternalFilesSearch, AGivenFoldingFindsWhatTheCharacterByCharacterSearchFinds)
{
    // Characters that are awkward to fold: sharp s, dotted capital I, a ligature, three forms of
    // sigma, and one that takes two UTF-16 units and so shifts the positions after it.
    const QList<QString> texts { QStringLiteral("Stra\u00DFe STRASSE stra\u00DFe"),
        QStringLiteral("\u0130stanbul istanbul"), QStringLiteral("\uFB01le FILE \U0001D400 caf\u00C9"),
        QStringLiteral("\u03A3\u03C3\u03C2 \u03C3") };
    const QList<QString> queries { QStringLiteral("stra\u00DFe"), QStringLiteral("ISTANBUL"), QStringLiteral("file"),
        QStringLiteral("caf\u00E9"), QStringLiteral("\u03C3") };
    for (const QString &subject : texts) {
        const QString folded = QHExternalFilesSearch::caseFolded(subject);
        for (const QString &query : queries) {
            QList<QHRange> expected;
            // The reference result steps by the query's own length, which rules out overlaps.
            for (qsizetype at = subject.indexOf(query, 0, Qt::CaseInsensitive); at >= 0;
                 at = subject.indexOf(query, at + query.size(), Qt::CaseInsensitive))
                expected.append({ at, query.size() });
            const FileResult result = QHExternalFilesSearch::searchText(subject, QString(query), 20, &folded);
            EXPECT_EQ(result.totalMatches, expected.size()) << subject.toStdString() << " / " << query.toStdString();
            // Each subject is a single line, so its ranges are all in the first hit; without a
            // match, value(0) gives an empty one.
            EXPECT_EQ(result.hits.value(0).matchRanges, expected)
                << subject.toStdString() << " / " << query.toStdString();
            EXPECT_EQ(result, text(subject, query));
        }
    }
}

TEST(QHExternalFilesSearch, HitsAreLimitedButEveryMatchIsCounted)
{
    EXPECT_EQ(
        text("x\nfoo foo\ny\nz\nfoo", "foo", 1), (FileResult { 3, { Hit { 2, "foo foo", { { 0, 3 }, { 4, 3 } } } } }));
    const FileResult none = text("foo", "foo", 0);
    EXPECT_TRUE(none.hasMatch());
    EXPECT_TRUE(none.hits.isEmpty());

    QString thirty;
    for (int i = 0; i < 30; ++i)
        thirty += QStringLiteral("line %1 with needle\n").arg(i);
    const FileResult result = text(thirty, "NEEDLE");
    EXPECT_EQ(result.totalMatches, 30);
    ASSERT_EQ(result.hits.size(), 20);
    EXPECT_EQ(result.hits.last().lineNumber, 20);
}

TEST(QHExternalFilesSearch, RegexMatchesAreCutAtTheirLine)
{
    EXPECT_EQ(regex("abc", "^"), FileResult::empty());
    // The match runs over the line break; it counts once, at the line where it starts, with the
    // one character before the break.
    EXPECT_EQ(regex("xa\nby", "a\\nb"), (FileResult { 1, { Hit { 1, "xa", { { 1, 1 } } } } }));
    // The break is at index 3, behind the shown text "ab", so the range keeps its start and
    // shrinks to length 0.
    EXPECT_EQ(regex("ab\r\ncd", "\\n"), (FileResult { 1, { Hit { 1, "ab", { { 3, 0 } } } } }));
    // U+2028, U+2029 and a lone carriage return end a line too, which puts b, c and d on three
    // lines.
    EXPECT_EQ(regex(QStringLiteral("a\u2028b\u2029c\rd"), "[bcd]").hits.size(), 3);
    EXPECT_EQ(regex("abc", "(").totalMatches, 0);
    EXPECT_EQ(QHExternalFilesSearch::searchText("Foo", QHRegex("foo", QHRegex::CaseInsensitive), 20).totalMatches, 1);
    EXPECT_EQ(regex("Foo", "foo").totalMatches, 0);
}

TEST(QHExternalFilesSearch, OutlinesAreSearchedThroughTheirMarkdown)
{
    EXPECT_EQ(QHExternalFilesSearch::searchBike("<html>foo</html>", QString("foo"), 20), FileResult::empty());
    QHBikeMarkdown::setReader([](const QByteArray &data) -> std::optional<QString> {
        if (!data.startsWith("<html>"))
            return std::nullopt;
        return QStringLiteral("- first\n- foo row");
    });
    EXPECT_EQ(QHExternalFilesSearch::searchBike("<html>foo</html>", QString("foo"), 20),
        (FileResult { 1, { Hit { 2, "- foo row", { { 2, 3 } } } } }));
    EXPECT_EQ(QHExternalFilesSearch::searchBike("not an outline", QString("foo"), 20), FileResult::empty());
    // Puts the process-wide reader back to none.
    QHBikeMarkdown::setReader(nullptr);
}
