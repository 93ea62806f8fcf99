#pragma once
// Edits made the way a user makes them (typing, Return, pasting and deleting several lines,
// select-all delete) drawn from a source of numbers, and the checks that must hold after each:
// the paragraph cache equals a full build of the text, rows the edit did not touch keep their
// identities, identities stay unique, and the text saved is the text shown. The property tests
// draw from a seeded generator and the fuzz target from its bytes.

#include "QHCore/DocumentModel/QHHeadlessTextMutator.h"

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
    };

    explicit QHEditScript(QHHeadlessTextMutator &editor);

    Edit nextEdit(const Source &draw) const;
    // Makes the edit and checks; answers what went wrong, empty when nothing did.
    QString apply(const Edit &edit);
    QString check() const;
    // Undoes every step, checking after each, and compares the text with expected.
    QString undoAll(const QString &expected);
    QString redoAll(const QString &expected);

    // Where the cache differs from a full build of the storage's text (identities, tags and table
    // ids aside); empty when it does not.
    static QString differenceFromFreshBuild(const QHDocumentCore &core);

private:
    QHHeadlessTextMutator &m_editor;
};
