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

#include <QFile>

#include <cstdio>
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

// Edits and view changes drawn from a list of numbers, as the fuzz target draws them from its
// bytes; at most steps of them. Answers the first problem.
QString runDraws(const QString &original, const QList<quint32> &draws, int steps)
{
    Editor editor(original);
    QHEditScript script(editor.mutator);
    if (const QString problem = script.check(); !problem.isEmpty())
        return QStringLiteral("after loading: ") + problem;
    qsizetype next = 0;
    bool exhausted = false;
    const QHEditScript::Source draw = [&](quint32 bound) -> quint32 {
        if (next >= draws.size()) {
            exhausted = true;
            return 0;
        }
        return draws[next++] % bound;
    };
    for (int i = 0; i < steps; ++i) {
        const QHEditScript::Step step = script.nextStep(draw);
        if (exhausted)
            break;
        if (const QString problem = script.apply(step); !problem.isEmpty())
            return QStringLiteral("step %1 ").arg(i) + problem;
    }
    const QString last = editor.text();
    if (const QString problem = script.undoAll(script.undoBase()); !problem.isEmpty())
        return problem;
    return script.redoAll(last);
}

// Searches the seed range QH_PROPERTY_SEEDS names for failing runs, cuts each down (numbers and
// lines of the note) and writes it as an input of the fuzz target to QH_SHRINK_OUT.
TEST(DocumentCoreProperty, DISABLED_ShrinkFailingRuns)
{
    const QString out = qEnvironmentVariable("QH_SHRINK_OUT", QStringLiteral("/tmp"));
    int n = 0;
    for (const Note &note : notes()) {
        ++n;
        for (const quint64 seed : propertySeeds(5000, 4)) {
            std::mt19937_64 random(seed);
            QList<quint32> draws;
            // Drawn as the seeded run draws, each answer kept below the fuzz target's 16 bits.
            for (int i = 0; i < 20000; ++i)
                draws.append(quint32(random() % 65536));
            // The seeded run draws value % bound from 64 bits; these runs use their own numbers.
            if (runDraws(note.text, draws, 64).isEmpty())
                continue;
            QString text = note.text;
            const auto fails = [&](const QString &t, const QList<quint32> &d) { return !runDraws(t, d, 64).isEmpty(); };
            // Only what the run read is needed.
            while (draws.size() > 1 && fails(text, draws.mid(0, draws.size() / 2)))
                draws = draws.mid(0, draws.size() / 2);
            for (bool progress = true; progress;) {
                progress = false;
                for (qsizetype chunk = std::max<qsizetype>(draws.size() / 2, 1); chunk >= 1; chunk /= 2) {
                    for (qsizetype at = 0; at + chunk <= draws.size();) {
                        QList<quint32> fewer = draws;
                        fewer.remove(at, chunk);
                        if (fails(text, fewer)) {
                            draws = fewer;
                            progress = true;
                        } else {
                            at += chunk;
                        }
                    }
                }
                QStringList lines = text.split(u'\n');
                for (qsizetype at = 0; at < lines.size();) {
                    QStringList fewer = lines;
                    fewer.removeAt(at);
                    if (fails(fewer.join(u'\n'), draws)) {
                        lines = fewer;
                        progress = true;
                    } else {
                        ++at;
                    }
                }
                text = lines.join(u'\n');
                for (quint32 &value : draws) {
                    for (const quint32 smaller : { 0u, 1u, value / 2 }) {
                        if (smaller >= value)
                            continue;
                        const quint32 old = value;
                        value = smaller;
                        if (fails(text, draws)) {
                            progress = true;
                            break;
                        }
                        value = old;
                    }
                }
            }
            QByteArray bytes = text.toUtf8();
            bytes.append('\0');
            for (const quint32 value : std::as_const(draws)) {
                bytes.append(char(value >> 8));
                bytes.append(char(value & 0xff));
            }
            QFile file(QStringLiteral("%1/shrunk-%2-%3.bin").arg(out).arg(n).arg(seed));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
            std::printf("note %d seed %llu: %s\n  %s\n", n, (unsigned long long)seed,
                qPrintable(QString(text).replace(u'\n', QStringLiteral("\\n"))),
                qPrintable(runDraws(text, draws, 64).left(300)));
            std::fflush(stdout);
        }
    }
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

// Seed 5631 on the outline: one pass of unfold all opened a row whose comment opener had been
// edited away while it was folded, together with rows before it; grouping what those showed took
// the later row's returning rows out of the comment before their own types were read again, and a
// task line among them stayed untyped.
TEST(DocumentCoreProperty, RowsOpenedInOnePassAreTypedBeforeAnyIsGrouped)
{
    EXPECT_EQ(runSteps(QHTest::readFixture(QStringLiteral("DocumentModel/outline.md")), 5631, 150), QString());
}

// Seed 29738 on the third corpus note: two comment openers with the same line, the first folded
// and the second opened by an unfold, are deleted together; undoing the deletion hands the first
// the second's identity and folds it again at its place. Undoing the unfold then found the row
// with that identity already folded and folded it a second time, so it owned two sections.
TEST(DocumentCoreProperty, UndoingAnUnfoldNeverFoldsARowThatIsFoldedAlready)
{
    EXPECT_EQ(runSteps(notes()[6].text, 29738, 150), QString());
}

// Seed 36345 on the mixed-dialect note: a closing fence that had folded as an opener was
// unfolded, so it stood with no children of its own; undone edits then handed its identity to
// another fence line. Undoing the unfold passed over the row at the recorded place, since it had
// no children, and folded the other line by its identity: the note's later steps then ran on
// other folds, and a redone deletion took out a folded row without its hidden rows.
TEST(DocumentCoreProperty, UndoingAnUnfoldFoldsTheRowAtItsPlaceThoughItHasNoChildren)
{
    EXPECT_EQ(runSteps(notes()[2].text, 36345, 150), QString());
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
