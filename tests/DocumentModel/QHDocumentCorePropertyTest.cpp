// Thousands of seeded random edits on fixture and corpus notes, made as a user makes them. After
// each one the paragraph cache must equal a full build of the text, untouched rows keep their
// identities and the saved body equals the text; undoing everything gives back the first bytes
// and redoing everything the last ones. Mixed with folds, unfolds, hoists and reveals, the saved
// body still equals a plain copy of the note that saw only the edits, folded rows and sections
// pair up, and each view change undoes and redoes byte for byte.

#include "QHDocumentModelTestSupport.h"

#include "bench/corpus/QHCorpusGenerator.h"
#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace QHDocumentModelTest;

QString bodyOf(const QString &file)
{
    if (!file.startsWith(QStringLiteral("---\n")))
        return file;
    const qsizetype close = file.indexOf(QStringLiteral("\n---\n"), 3);
    return close < 0 ? file : file.mid(close + 5);
}

struct Note {
    QString name;
    QString text;
};

QList<Note> notes()
{
    QList<Note> all {
        { QStringLiteral("outline"), QHTest::readFixture(QStringLiteral("DocumentModel/outline.md")) },
        { QStringLiteral("line ends"), QHTest::readFixture(QStringLiteral("DocumentModel/line-ends.md")) },
        { QStringLiteral("mixed dialect"), bodyOf(QHTest::readFixture(QStringLiteral("Lexer/mixed-dialect.md"))) },
        { QStringLiteral("empty"), QString() },
    };
    for (int i = 0; i < 6; ++i)
        all.append({ QStringLiteral("corpus %1").arg(i), bodyOf(QHCorpus::generateNote(20240611, i).text) });
    return all;
}

// Runs edits on the note and checks after each; answers the first problem.
QString runEdits(const QString &original, quint64 seed, int edits, const QHEditorCapabilities &capabilities)
{
    Editor editor(original, capabilities);
    QHEditScript script(editor.mutator);
    if (const QString problem = script.check(); !problem.isEmpty())
        return QStringLiteral("after loading: ") + problem;
    std::mt19937_64 random(seed);
    const QHEditScript::Source draw = [&](quint32 bound) { return quint32(random() % bound); };
    for (int i = 0; i < edits; ++i) {
        if (const QString problem = script.apply(script.nextEdit(draw)); !problem.isEmpty())
            return QStringLiteral("edit %1 ").arg(i) + problem;
    }
    const QString last = editor.text();
    if (const QString problem = script.undoAll(original); !problem.isEmpty())
        return problem;
    return script.redoAll(last);
}

// Edits mixed with changes of the view; answers the first problem.
QString runSteps(const QString &original, quint64 seed, int steps)
{
    Editor editor(original);
    QHEditScript script(editor.mutator);
    if (const QString problem = script.check(); !problem.isEmpty())
        return QStringLiteral("after loading: ") + problem;
    std::mt19937_64 random(seed);
    const QHEditScript::Source draw = [&](quint32 bound) { return quint32(random() % bound); };
    for (int i = 0; i < steps; ++i) {
        if (const QString problem = script.apply(script.nextStep(draw)); !problem.isEmpty())
            return QStringLiteral("step %1 ").arg(i) + problem;
    }
    const QString last = editor.text();
    if (const QString problem = script.undoAll(script.undoBase()); !problem.isEmpty())
        return problem;
    return script.redoAll(last);
}

TEST(DocumentCoreProperty, EditsMixedWithFoldsAndHoistsKeepTheNoteWhole)
{
    quint64 first = 5000;
    for (const Note &note : notes()) {
        SCOPED_TRACE(note.name.toStdString());
        for (const quint64 seed : propertySeeds(first, 4)) {
            SCOPED_TRACE(seed);
            EXPECT_EQ(runSteps(note.text, seed, 150), QString());
        }
        first += 4;
    }
}

TEST(DocumentCoreProperty, RandomEditsKeepTheCacheEqualToAFullBuild)
{
    quint64 seed = 1;
    for (const Note &note : notes()) {
        SCOPED_TRACE(note.name.toStdString());
        for (int run = 0; run < 3; ++run, ++seed) {
            SCOPED_TRACE(seed);
            EXPECT_EQ(runEdits(note.text, seed, 150, QHEditorCapabilities::all()), QString());
        }
    }
}

TEST(DocumentCoreProperty, RandomEditsWithTablesSwitchedOff)
{
    quint64 seed = 1000;
    for (const Note &note : notes().mid(0, 3)) {
        SCOPED_TRACE(note.name.toStdString());
        EXPECT_EQ(
            runEdits(note.text, seed++, 150, QHEditorCapabilities::forKind(QHDocumentKind::externalBike)), QString());
    }
}

} // namespace
