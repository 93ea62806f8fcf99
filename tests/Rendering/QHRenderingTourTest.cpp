// Every construct of the dialect rendered line by line against a reviewed dump of attribute
// runs, and the generated corpus rendered without a character changed or left unstyled.

#include "QHCore/Rendering/QHBatchRenderer.h"
#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHPlatform/QHUserDefaults.h"
#include "bench/corpus/QHCorpusGenerator.h"
#include "tests/Rendering/QHRenderTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Checks rendering in two ways: exact output for one fixture, and coverage for many generated
// notes. Both tests classify text into lines and render each line with the type, level and context
// the classifier gave it. The tour joins a heading and the attribute runs of each line and
// compares the whole with a stored dump; this helper supplies the last word of the heading. Both
// tests depend on the show-markdown value in the standard user defaults, so one removes it first,
// and the other sets it for each pass and removes it at the end.
QString contextName(const QHRenderContext &c)
{
    // The first matching flag wins, so a quoted line inside a code block is reported as "code" and
    // its quote level does not reach the dump.
    if (c.isInsideCodeBlock)
        return QStringLiteral("code");
    if (c.isUnpairedFence)
        return QStringLiteral("unpaired fence");
    if (c.isInsideComment)
        return QStringLiteral("comment");
    if (c.isInsideTable) {
        // The role's integer value is the index here, so the names must stay in the order of the
        // enumerators and cover each of them.
        const char *roles[] = { "none", "header", "separator", "data" };
        return QStringLiteral("table ") + roles[int(c.tableRole)];
    }
    if (c.suppressSpellCheck)
        return QStringLiteral("fence");
    if (c.quoteLevel > 0)
        return QStringLiteral("quote %1").arg(c.quoteLevel);
    return QStringLiteral("default");
}

QString tourDump()
{
    const QHBatchRenderer renderer = QHRenderTest::renderer();
    QStringList out;
    int number = 0;
    for (const QHRenderTest::Line &line : QHRenderTest::classify(QHTest::readFixture("Rendering/tour.md"))) {
        out << QStringLiteral("== line %1: %2, level %3, %4")
                   .arg(++number)
                   .arg(toString(line.type))
                   .arg(line.tabLevel)
                   .arg(contextName(line.context));
        out << QHRenderTest::dump(renderer.render(line.text, line.type, line.tabLevel, line.context));
    }
    return out.join(u'\n') + u'\n';
}

} // namespace

TEST(QHRenderingTour, EveryConstructRendersAsReviewed)
{
    // A value left in the defaults could change how marks are rendered, and with it the dump.
    QHUserDefaults::standard().removeObject(QHHiddenMarkdown::showMarkdownKey());
    const QString actual = tourDump();
    const QString expected = QHTest::readFixture("Rendering/tour.expected");
    if (actual == expected)
        return;
    const QString written = QDir::temp().filePath("quillhive-tour.actual");
    QFile file(written);
    if (file.open(QIODevice::WriteOnly))
        file.write(actual.toUtf8());
    const QStringList want = expected.split(u'\n');
    const QStringList got = actual.split(u'\n');
    qsizetype n = 0;
    // If one dump is a prefix of the other, n ends at the shorter one's size, and value(n) below
    // then gives an empty string instead of reading out of range.
    while (n < want.size() && n < got.size() && want[n] == got[n])
        ++n;
    FAIL() << "the dump parts from tour.expected at its line " << n + 1
           << "\n  expected: " << want.value(n).toStdString() << "\n  actual:   " << got.value(n).toStdString()
           << "\n  whole dump written to " << written.toStdString();
}

TEST(QHRenderingTour, CorpusLinesKeepTheirCharactersAndAreStyledThroughout)
{
    const QHBatchRenderer renderer = QHRenderTest::renderer();
    for (bool shows : { false, true }) {
        QHUserDefaults::standard().setBool(QHHiddenMarkdown::showMarkdownKey(), shows);
        qsizetype lines = 0;
        for (const QHCorpus::Note &note : QHCorpus::generate({ 150, 20240105 })) {
            for (const QHRenderTest::Line &line : QHRenderTest::classify(note.text)) {
                const QString failure = QHRenderTest::coverageFailure(
                    line.text, renderer.render(line.text, line.type, line.tabLevel, line.context));
                ASSERT_TRUE(failure.isEmpty()) << note.fileName.toStdString() << ": " << failure.toStdString();
                ++lines;
            }
        }
        // Without this count, a corpus that came out empty would pass.
        EXPECT_GT(lines, 3000);
    }
    QHUserDefaults::standard().removeObject(QHHiddenMarkdown::showMarkdownKey());
}
