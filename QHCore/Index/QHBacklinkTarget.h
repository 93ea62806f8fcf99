#pragma once
// Where a wiki link points once it was checked against the index: the state a verifier found and
// the record the editor keeps on a verified link's text.

#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

struct QHBacklinkState {
    enum class Kind { verified, noTarget, multipleTargets, trashed, unknown };

    Kind kind = Kind::unknown;
    // verified: the note the link resolves to.
    QUuid noteID;

    static QHBacklinkState verified(const QUuid &noteID) { return { Kind::verified, noteID }; }
    static QHBacklinkState noTarget() { return { Kind::noTarget, {} }; }
    static QHBacklinkState multipleTargets() { return { Kind::multipleTargets, {} }; }
    static QHBacklinkState trashed() { return { Kind::trashed, {} }; }
    static QHBacklinkState unknown() { return { Kind::unknown, {} }; }

    friend bool operator==(const QHBacklinkState &a, const QHBacklinkState &b)
    {
        return a.kind == b.kind && (a.kind != Kind::verified || a.noteID == b.noteID);
    }
};

size_t qHash(const QHBacklinkState &state, size_t seed = 0) noexcept;

// A checked link as the editor keeps it on the link's text (the "qhBacklink" attribute).
struct QHBlTarget {
    QUuid backlinkID;
    // The note the link resolves to; none unless verified.
    std::optional<QUuid> targetNoteID;
    QString targetNoteTitle;
    // The heading of the target a click lands on; empty for the top of the note.
    QString heading;
    // The paragraph holding the link.
    QUuid sourceParagraphID;
    QString sourceText;
    QHBacklinkState state;

    friend bool operator==(const QHBlTarget &, const QHBlTarget &) = default;
};

Q_DECLARE_METATYPE(QHBlTarget)
