#pragma once
// Edits made the way a user makes them (typing, Return, pasting and deleting several lines,
// select-all delete), mixed with changes of the view (folding and unfolding a row or the whole
// note, hoisting, unhoisting, revealing a hidden row), drawn from a source of numbers, and the
// checks that must hold after each:
// - the paragraph cache equals a full build of the text, fold flags carried over, so the storage
//   holds exactly the visible rows;
// - every folded row owns exactly one section and every section has its owner;
// - rows the edit did not touch keep their identities, and identities are unique in the note;
// - the text saved equals a plain copy of the note that saw the same edits and no view change
//   (a fold at the end of a note without a final line break adds that line break).
// A view change that registers undo is undone and redone at once: the text, the folded rows and
// the hoist depth must come back byte for byte (where the rules of a fold still take the rows a
// fold took: a row typed under a folded row since joins it when it folds again). The property tests draw from a seeded
// generator and the fuzz target from its bytes.

#include "QHCore/DocumentModel/QHHeadlessTextMutator.h"

#include <QSet>
#include <QString>

#include <functional>

class QHEditScript {
public:
    // Answers a number below bound (bound >= 1).
    using Source = std::function<quint32(quint32 bound)>;

    struct Edit {
        QHRange range;
        QString text;
        QString actionName;
        // Made as the text view makes it: the folded rows it touches open first.
        bool guarded = false;
    };

    enum class ViewChange { fold, unfold, foldAll, unfoldAll, hoist, unhoist, reveal };

    // An edit, or a change of the view on a row.
    struct Step {
        std::optional<Edit> edit;
        ViewChange view = ViewChange::fold;
        QUuid rowID;
    };

    explicit QHEditScript(QHHeadlessTextMutator &editor);

    Edit nextEdit(const Source &draw) const;
    // One step in three changes the view. Edits leave the hoisted heading and the end of a
    // hoisted section alone; an edit that reaches into a folded row is made guarded, as the text
    // view makes it (the folded rows it touches open first).
    Step nextStep(const Source &draw) const;
    // Makes the edit or the change and checks; answers what went wrong, empty when nothing did.
    QString apply(const Edit &edit);
    QString apply(const Step &step);
    QString check() const;
    // Undoes every step, checking after each, and compares the text with expected (a fold may
    // have added a final line break) when every step undoes exactly.
    QString undoAll(const QString &expected);
    QString redoAll(const QString &expected);
    // The text at the start of the undo history: a change of the view without undo clears it.
    QString undoBase() const { return m_undoBase; }

    // Where the cache differs from a full build of the storage's text with the same rows folded
    // (identities, tags and table ids aside); empty when it does not.
    static QString differenceFromFreshBuild(const QHDocumentCore &core);
    // Where folded rows and their sections do not pair up; empty when they do.
    static QString foldProblems(const QHDocumentCore &core);

private:
    struct ViewState {
        QString text;
        QList<QUuid> foldedIDs;
        qsizetype hoistDepth = 0;
    };

    // Whether the edit leaves folded rows alone; with guarded, only whether the guards settle
    // what it does to them.
    bool isClean(const Edit &edit, bool guarded = false) const;
    // No shown row would join a folded row's section if the row folded now.
    bool foldsHoldTheirRows() const;
    // How many shown rows after the row a fold of it would hide.
    qsizetype rowsTakenByFold(qsizetype index) const;
    // Where a place of the storage's text lies in the whole note.
    qsizetype positionInNote(qsizetype location) const;
    ViewState viewState() const;
    QString checkAgainst(const std::function<QString(const QString &body)> &body) const;
    QString undoAndRedo(const ViewState &before, const ViewState &after);
    void remember(const QString &body);

    QHHeadlessTextMutator &m_editor;
    // The note with the same edits and no view change.
    QString m_plain;
    QString m_undoBase;
    // No step since the undo base folds differently when undone.
    bool m_undoExact = true;
    // The bodies saved along the way, for the steps back through the undo history.
    QSet<QString> m_bodies;
};
