#pragma once
// Helpers of the document model tests: a note in a headless editor, the rows of a fresh build to
// compare a cache with, and row lookups by text.

#include "QHCore/DocumentModel/QHEditScript.h"
#include "QHCore/DocumentModel/QHHeadlessTextMutator.h"
#include "tests/support/QHTestDates.h"

#include <QString>
#include <QStringList>

#include <memory>

inline void PrintTo(const ParagraphType &type, std::ostream *out)
{
    *out << toString(type).toStdString();
}

namespace QHDocumentModelTest {

// A core whose own fields the tests read.
class OpenCore : public QHDocumentCore {
public:
    using QHDocumentCore::appendLineBreak;
    using QHDocumentCore::cacheValid;
    using QHDocumentCore::lastIndexFound;
    using QHDocumentCore::OpenedSection;
    using QHDocumentCore::openSection;
    using QHDocumentCore::openSectionCompletely;
    using QHDocumentCore::parCopy;
    using QHDocumentCore::QHDocumentCore;
    using QHDocumentCore::recentlyDeletedParagraphs;
    using QHDocumentCore::replaceTextRegisteringUndo;
    using QHDocumentCore::undoSnapshot;
    using QHDocumentCore::wipedRows;
};

// A note in a headless editor whose core is an OpenCore.
struct Editor {
    explicit Editor(const QString &text, const QHEditorCapabilities &capabilities = QHEditorCapabilities::all());

    OpenCore &core() { return static_cast<OpenCore &>(mutator.core()); }
    QString text() { return mutator.string(); }
    const QHParagraphList &rows() { return mutator.core().paragraphs(); }
    // The index of the first row whose text (without its terminator) is line; -1 when none.
    qsizetype indexOf(const QString &line);
    QUuid idOf(const QString &line) { return rows().at(indexOf(line)).id; }
    // The texts of the rows without terminators, in order.
    QStringList lines();
    // Replaces the first occurrence of what by with, as the user would (undoable).
    void replace(const QString &what, const QString &with, const QString &actionName = QStringLiteral("Typing"));
    void insertAt(qsizetype location, const QString &text) { mutator.edit({ location, 0 }, text); }
    void undo() { mutator.undoManager().undo(); }
    // Where the cache differs from a full build of the text; empty when it does not.
    QString difference() { return QHEditScript::differenceFromFreshBuild(core()); }
    void redo() { mutator.undoManager().redo(); }

    QHHeadlessTextMutator mutator;
};

// The seeds a property test runs on each note: count seeds from first, or, for a longer search,
// the range QH_PROPERTY_SEEDS names as "first:count".
QList<quint64> propertySeeds(quint64 first, int count);

// A row for the tests' own lists and sections.
Paragraph row(const QString &text, ParagraphType type = ParagraphType::undefined(), qsizetype location = 0);

} // namespace QHDocumentModelTest
