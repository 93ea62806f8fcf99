#pragma once
// Where a note's links stand in its body: the line that holds each link and that line's place.
// Also the sync that keeps a saved note's link rows in step with its body.

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>

class QHModelContext;
class QHNote;

class QHLinkRows {
public:
    struct ContextLine {
        QString text;
        qint64 paragraphIndex = 0;
        friend bool operator==(const ContextLine &, const ContextLine &) = default;
    };
    // Per title, the first line of the body that holds a link to it ("[[title]]", "[[title|…]]",
    // "[[title#…]]"; the target compared case-sensitively), trimmed of spaces and tabs, and its
    // index among the body's lines, which CR, LF and CR LF each end; titles no line holds are left
    // out. Only lines holding "[[" are searched, and none once every title has its line.
    static QHash<QString, ContextLine> contextLines(const QSet<QString> &titles, const QString &body);

    // What a sync changed: nothing; only the line text or number of kept rows; or a row made,
    // deleted or pointed elsewhere (which wins over lines).
    enum class Change { none, lines, links };
    struct Outcome {
        Change change = Change::none;
        // The notes whose incoming links changed.
        QSet<QUuid> targets;
        friend bool operator==(const Outcome &, const Outcome &) = default;
    };
    // Makes the note's rows one per reference and input set (two for a reference in both), the
    // first row of a link carrying its line. Only rows made here are looked up by title, and
    // also the unresolved ones when retryUnresolved is set. Changes the context, never saves it;
    // throws nothing.
    static Outcome sync(const std::shared_ptr<QHNote> &note, const QString &body, const QSet<QString> &dateRefs,
        const QSet<QString> &links, QHModelContext &context, bool retryUnresolved);

    // Points the note's rows that have no target, or one no longer out of the trash, at the note
    // their reference names: the caller's verified answer first; nothing for a reference the
    // caller checked without an answer; else a note titled exactly so, and for at most
    // caseFallbackLimit references (in ascending order) a note titled so in another case. Date
    // rows are left alone. Changes the context, never saves it; throws nothing. Returns the old
    // and new targets of every row it changed.
    static QSet<QUuid> healTargets(const std::shared_ptr<QHNote> &note, const QSet<QString> &checked,
        const QHash<QString, QUuid> &verified, QHModelContext &context, int caseFallbackLimit);

    // Points the rows of other notes that link to this note's title (as written, in its canonical
    // form, all lower case or with a capital first letter) and point at nothing at this note, as
    // when a note arrives after the notes that link to it. Nothing for a trashed note or for date
    // rows. Changes the context, never saves it; throws nothing. Returns the ids of the notes whose
    // rows changed.
    static QSet<QUuid> adoptIncoming(const std::shared_ptr<QHNote> &note, QHModelContext &context);
};
